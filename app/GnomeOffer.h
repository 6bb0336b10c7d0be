#pragma once
// On GNOME, when Hourwright's shell extension is installed but disabled, the offer to
// enable it: one question, not modal, asked the first time the probes find it so; and
// the window's status line brought up to date whenever the extension's state changes.

namespace hw {

class GnomeProbes;

void OfferToEnableGnomeExtension(GnomeProbes& probes);

} // namespace hw
