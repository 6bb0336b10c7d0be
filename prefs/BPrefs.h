#pragma once
// The preference store: one dictionary of typed values, read from its enciphered
// file on first use and written back once, when the program quits. Changes stay
// in memory until then. The app creates one; a test creates a fresh one on a
// temporary folder.

#include "platform/VersionRecord.h"
#include "prefs/Variant.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <functional>
#include <optional>

namespace hw {

struct PrefsEnv {
    QString folder;          // the folder of the activity store
    VersionRecord version;   // recorded in every saved file
    // The diagnostic sink; a damaged file or a failed save is told here only.
    std::function<void(const QString&)> debugMsg;
};

class BPrefs {
public:
    static constexpr char kFileName[] = "Hourwright Prefs";
    static constexpr char kMagic[] = "BPrefs";
    static constexpr qint16 kFormatVersion = 256;
    static constexpr quint8 kEncipheredFlag = 128;
    static constexpr int kKeyLength = 67;
    // A settings file is a few hundred bytes; anything far larger is not one, and
    // is not read into memory.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    explicit BPrefs(PrefsEnv env);

    // Callers ask only for keys that are present; an absent one reads as nothing.
    Variant Value(const Variant& key);
    // The assignment form: stores or replaces the value in memory.
    void Value(const Variant& key, const Variant& value);
    // The default is not stored.
    Variant Lookup(const Variant& key, const Variant& fallback);
    bool HasKey(const Variant& key);
    void Remove(const Variant& key);

    // Writes the whole store, enciphered, through a temporary file renamed over
    // the old one, readable by the user only. Nothing happens when the store was
    // never loaded. A store that cannot be encoded or written is not saved, and the
    // old file stays as it was. A settings file that is a symbolic link is written
    // through only to a regular file of this user inside the home folder; otherwise
    // the link and its target are left alone and the settings stay in memory.
    bool Save(QString* error = nullptr);
    void InitPrefs();
    QString PrefsFile() const;

    qint32 AppVersionCode() const { return AppVersionCode(mEnv.version); }
    static qint32 AppVersionCode(const VersionRecord& v);
    // Derived anew from the built-in seed on every call; never kept or written.
    static QByteArray GenerateKey();
    QRandomGenerator& Rand();

    // The whole file, header and body, to and from the store. Decoding gives
    // nullopt for anything that is not a whole, readable file of this format.
    static std::optional<QByteArray> EncodeFile(const Dictionary& prefs, QString* error = nullptr);
    static std::optional<Dictionary> DecodeFile(const QByteArray& file);

private:
    Dictionary& Prefs();
    void Debug(const QString& message) const;

    PrefsEnv mEnv;
    std::optional<Dictionary> mPrefs;
    std::optional<QRandomGenerator> mRand;
    bool mLinkNoted = false;
};

} // namespace hw
