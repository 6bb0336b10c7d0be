#pragma once
// What the sampling loop asks the desktop about applications. Qt Core only: the X11
// implementation lives in platform/x11, tests use a fake of a dozen lines.

#include <QString>
#include <QtGlobal>

namespace hw {

// Application names are kept no longer than this many UTF-16 units, whatever their
// source (a window class, a desktop entry, a process): a name is a label in a list,
// and one of a megabyte would be copied into every row and every report.
constexpr int kMaxAppNameLength = 1024;

// The name of "nothing in front" (all windows minimised, the desktop clicked), and of
// a window whose name and process cannot be read: one fixed name, so that these
// seconds add up under one line in every session instead of under a nameless one.
inline QString NothingInFrontName() { return QStringLiteral("Desktop"); }

// The name cut to kMaxAppNameLength, never between the two halves of a surrogate pair.
inline QString CapAppName(QString name)
{
    if (name.size() <= kMaxAppNameLength)
        return name;
    qsizetype cut = kMaxAppNameLength;
    if (name.at(cut - 1).isHighSurrogate())
        --cut;
    name.truncate(cut);
    return name;
}

// A name as a window or a terminal shows it, whoever wrote it into the store: capped
// like a recorded name, and every control character (a line break, an escape) shown
// as U+FFFD instead of obeyed. The full name stays the key everywhere else
// (categories, searches, CSV and JSON).
inline QString ShownAppName(const QString& name)
{
    QString shown = CapAppName(name);
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control)
            c = QChar(0xFFFD);
    return shown;
}

// The name as it may be stored: capped, and never empty or blank.
inline QString StorableAppName(const QString& name)
{
    return name.trimmed().isEmpty() ? NothingInFrontName() : CapAppName(name);
}

class ProcessProbe {
public:
    virtual ~ProcessProbe() = default;
    // A 64-bit id of the front application's process, stable for the life of that
    // process and different from every other process; 0 when nothing is in front.
    virtual quint64 FrontProcess() = 0;
    // The name the desktop shows the user for the application of that id; empty
    // when it cannot be found (callers store StorableAppName of it).
    virtual QString ProcessName(quint64 psn) = 0;
    // The process number behind the id; 0 when unknown.
    virtual quint32 ProcessPID(quint64 psn) = 0;
    // False once the desktop cannot be seen any more (its display went away): from
    // then on no answer above means anything.
    virtual bool CanSee() const { return true; }
    // Why the front application cannot be seen right now, in one line with what the
    // user can do; empty where the probe has nothing to add to CanSee.
    virtual QString Blindness() const { return {}; }
};

// The processor share of a process as a fraction of one processor; 0 for a process
// that is gone.
class CpuProbe {
public:
    virtual ~CpuProbe() = default;
    // The share since the previous reading of the same process; on a first reading,
    // an estimate from the process's own history.
    virtual double CpuShare(quint32 pid) = 0;
    // For a process that has just come to the front: forget any earlier reading (the
    // time since then was spent in the background), take a new one as the base of
    // the next CpuShare, and answer with an estimate from the process's history.
    virtual double FirstCpuShare(quint32 pid) { return CpuShare(pid); }
};

} // namespace hw
