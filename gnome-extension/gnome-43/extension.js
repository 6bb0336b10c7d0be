// Hourwright's focus reporter for GNOME Shell 43 and 44 (the "imports" style).
//
// GNOME's compositor tells ordinary programs neither which window has the focus nor
// its process, so the recorder asks this extension over the session bus. It exports
// one small interface and nothing more: the focused window's desktop application id
// (empty for a window the shell cannot match to an application: its "window:N" id
// changes with every window and must not become a name), its window class and its
// process number, a signal when one of them changes, and the interface's version.
// No titles, no window list.
'use strict';

const { Gio, GLib, Shell } = imports.gi;

const BUS_NAME = 'com.brackenholt.Hourwright.Focus';
const OBJECT_PATH = '/com/brackenholt/Hourwright/Focus';
const INTERFACE_VERSION = 1;
const INTERFACE_XML = `
<node>
  <interface name="com.brackenholt.Hourwright.Focus1">
    <method name="GetFocus">
      <arg type="s" name="app_id" direction="out"/>
      <arg type="s" name="wm_class" direction="out"/>
      <arg type="u" name="pid" direction="out"/>
    </method>
    <signal name="FocusChanged">
      <arg type="s" name="app_id"/>
      <arg type="s" name="wm_class"/>
      <arg type="u" name="pid"/>
    </signal>
    <property name="Version" type="u" access="read"/>
  </interface>
</node>`;

class FocusReporter {
    enable() {
        this._tracker = Shell.WindowTracker.get_default();
        this._last = null;
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this);
        this._exported.export(Gio.DBus.session, OBJECT_PATH);
        this._focusId = global.display.connect('notify::focus-window', () => this._changed());
        // A window first matched to no application can be matched later, when its
        // application id arrives after the window has mapped.
        this._trackerId = this._tracker.connect('tracked-windows-changed', () => this._changed());
        // The name last: the recorder asks as soon as it appears, and finds the object.
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        // Also on a locked screen: the name goes first, so that the recorder stops
        // counting before the object disappears.
        if (this._nameId) {
            Gio.bus_unown_name(this._nameId);
            this._nameId = 0;
        }
        if (this._focusId) {
            global.display.disconnect(this._focusId);
            this._focusId = 0;
        }
        if (this._trackerId) {
            this._tracker.disconnect(this._trackerId);
            this._trackerId = 0;
        }
        if (this._exported) {
            this._exported.unexport();
            this._exported = null;
        }
        this._tracker = null;
        this._last = null;
    }

    _focus() {
        const win = global.display.get_focus_window();
        if (!win)
            return ['', '', 0];
        const app = this._tracker.get_window_app(win);
        let appId = app ? app.get_id() || '' : '';
        if (appId.startsWith('window:'))
            appId = '';
        const pid = win.get_pid();
        return [appId, win.get_wm_class() || '', pid > 0 ? pid : 0];
    }

    _changed() {
        const now = this._focus();
        const last = this._last;
        if (last && last[0] === now[0] && last[1] === now[1] && last[2] === now[2])
            return;
        this._last = now;
        this._exported.emit_signal('FocusChanged', new GLib.Variant('(ssu)', now));
    }

    // The bus methods and properties.
    GetFocus() {
        return this._focus();
    }

    get Version() {
        return INTERFACE_VERSION;
    }
}

function init() {
    return new FocusReporter();
}
