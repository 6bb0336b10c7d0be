#pragma once
// The names the desktop shows for applications: the untranslated Name of their
// desktop entries, found from a window's WM_CLASS. Untranslated, so that changing
// the desktop's language does not split one application's history in two.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QSet>
#include <QStringList>

namespace hw {

class DesktopEntries {
public:
    // The "applications" folders in order of precedence; the default follows the XDG
    // base directories (data home first, then the data dirs).
    // At most maxEntries files and folders are looked at in one load, however many the
    // folders hold.
    explicit DesktopEntries(QStringList appDirs = DefaultDirs(), int maxEntries = kMaxEntriesPerLoad);
    static constexpr int kMaxEntriesPerLoad = 20000;
    static QStringList DefaultDirs();

    // The Name of the entry whose StartupWMClass equals the class or the instance
    // (exactly first, then ignoring case), else of the entry whose id equals one of
    // them ignoring case; empty when none matches.
    QString NameFor(const QString& instance, const QString& wmClass);

private:
    struct Entry {
        QString id;
        QString name;
        QString wmClass;
    };
    void LoadIfChanged();
    struct Walk;
    void LoadDir(const QString& root, const QString& dir, QHash<QString, Entry>& byId, Walk& walk);

    QStringList mDirs;
    int mMaxEntries;
    QList<QDateTime> mStamps;
    QList<Entry> mEntries;
    bool mLoaded = false;
};

} // namespace hw
