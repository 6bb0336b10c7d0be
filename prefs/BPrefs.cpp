#include "prefs/BPrefs.h"

#include "platform/PrivateFile.h"
#include "prefs/BDictionary.h"
#include "prefs/PrefsKey.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace hw {

namespace {

constexpr qsizetype kHeaderSize = 9;
const QString kVersionKey = QStringLiteral("app_vers");

QByteArray Md5(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Md5); }

// Where a save may write when the settings file is a symbolic link: its target, when
// that is a regular file of this user inside the user's home. Anything else (a system
// file reached as root, another user's file, a folder, nothing) gives an empty path.
QString LinkTargetToWrite(const QString& link, QString* why)
{
    struct stat st {};
    if (::stat(QFile::encodeName(link).constData(), &st) != 0) {
        *why = QStringLiteral("it points to nothing");
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        *why = QStringLiteral("its target is not a regular file");
        return {};
    }
    if (st.st_uid != ::geteuid()) {
        *why = QStringLiteral("its target belongs to another user");
        return {};
    }
    const QString target = QFileInfo(link).canonicalFilePath();
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    if (target.isEmpty() || home.isEmpty() || !target.startsWith(home + QLatin1Char('/'))) {
        *why = QStringLiteral("its target %1 is outside the home folder").arg(target);
        return {};
    }
    return target;
}

} // namespace

BPrefs::BPrefs(PrefsEnv env) : mEnv(std::move(env)) {}

Dictionary& BPrefs::Prefs()
{
    InitPrefs();
    return *mPrefs;
}

Variant BPrefs::Value(const Variant& key) { return Prefs().Value(key); }

void BPrefs::Value(const Variant& key, const Variant& value) { Prefs().Insert(key, value); }

Variant BPrefs::Lookup(const Variant& key, const Variant& fallback) { return Prefs().Lookup(key, fallback); }

bool BPrefs::HasKey(const Variant& key) { return Prefs().HasKey(key); }

void BPrefs::Remove(const Variant& key) { Prefs().Remove(key); }

QString BPrefs::PrefsFile() const { return QDir(mEnv.folder).filePath(QLatin1String(kFileName)); }

void BPrefs::InitPrefs()
{
    if (mPrefs)
        return;
    mPrefs.emplace();
    QFile file(PrefsFile());
    if (!file.exists())
        return;
    // An unreadable or damaged file leaves the store empty: every setting reads its
    // default, and the next save replaces the file with a whole one.
    if (file.size() > kMaxFileSize) {
        Debug(QStringLiteral("[prefs] %1 is too large to be a preference file; starting with defaults")
                  .arg(file.fileName()));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        Debug(QStringLiteral("[prefs] %1: %2; starting with defaults").arg(file.fileName(), file.errorString()));
        return;
    }
    std::optional<Dictionary> loaded = DecodeFile(file.read(kMaxFileSize));
    if (!loaded) {
        Debug(QStringLiteral("[prefs] %1 is not a readable preference file; starting with defaults")
                  .arg(file.fileName()));
        return;
    }
    mPrefs = std::move(loaded);
}

bool BPrefs::Save(QString* error)
{
    if (!mPrefs)
        return true;
    mPrefs->Insert(kVersionKey, AppVersionCode());
    QString why;
    QString path = PrefsFile();
    if (QFileInfo(path).isSymLink()) {
        path = LinkTargetToWrite(path, &why);
        if (path.isEmpty()) {
            why = QStringLiteral("%1 is a symbolic link and %2; the link and its target are left alone, "
                                 "and the settings of this run are kept in memory only")
                      .arg(PrefsFile(), why);
            if (!mLinkNoted)
                Debug(QStringLiteral("[prefs] %1").arg(why));
            mLinkNoted = true;
            if (error)
                *error = why;
            return false;
        }
    }
    std::optional<QByteArray> file = EncodeFile(*mPrefs, &why);
    if (file && !EnsurePrivateDir(mEnv.folder))
        why = QStringLiteral("cannot create the folder %1").arg(mEnv.folder);
    else if (file && WriteFileAtomically(path, *file, &why))
        return true;
    Debug(QStringLiteral("[prefs] the preferences were not saved: %1").arg(why));
    if (error)
        *error = why;
    return false;
}

std::optional<QByteArray> BPrefs::EncodeFile(const Dictionary& prefs, QString* error)
{
    std::optional<QByteArray> body = BDictionary::Convert(&prefs, error);
    if (!body)
        return std::nullopt;
    BDictionary::Encrypt(*body, GenerateKey());
    QByteArray file(kHeaderSize, '\0');
    std::memcpy(file.data(), kMagic, 6);
    qToBigEndian<qint16>(kFormatVersion, file.data() + 6);
    file[8] = static_cast<char>(kEncipheredFlag);
    file += *body;
    return file;
}

std::optional<Dictionary> BPrefs::DecodeFile(const QByteArray& file)
{
    if (file.size() < kHeaderSize || !file.startsWith(kMagic))
        return std::nullopt;
    if (qFromBigEndian<qint16>(file.constData() + 6) < kFormatVersion)
        return std::nullopt;
    QByteArray body = file.sliced(kHeaderSize);
    if (static_cast<quint8>(file[8]) == kEncipheredFlag)
        BDictionary::Decrypt(body, GenerateKey());
    return BDictionary::Convert(body);
}

qint32 BPrefs::AppVersionCode(const VersionRecord& v)
{
    // No masking: a field wider than its bits spills into the one above, and the
    // sum wraps at 32 bits.
    quint32 code = static_cast<quint32>(v.MajorVersion);
    code = code * 64 + static_cast<quint32>(v.MinorVersion);
    code = code * 64 + static_cast<quint32>(v.BugVersion);
    code = code * 2 + 1;
    code = code * 4 + static_cast<quint32>(v.StageCode);
    code = code * 256 + static_cast<quint32>(v.NonReleaseVersion);
    return static_cast<qint32>(code);
}

QByteArray BPrefs::GenerateKey()
{
    const QByteArray seed(prefskey::kSeed, sizeof(prefskey::kSeed) - 1);
    const QByteArray pieces[] = {
        QByteArray::number(seed.size() * prefskey::kNumberFactor + prefskey::kNumberAddend),
        seed.mid(prefskey::kRunStart, prefskey::kRunLength),
        seed,
        seed.right(prefskey::kSuffixLength),
    };
    QByteArray running = Md5(seed + seed.left(prefskey::kPrefixLength));
    for (const QByteArray& piece : pieces)
        running += Md5(running + piece);
    return running.mid(2, kKeyLength);
}

QRandomGenerator& BPrefs::Rand()
{
    if (!mRand)
        mRand.emplace(QRandomGenerator::securelySeeded());
    return *mRand;
}

void BPrefs::Debug(const QString& message) const
{
    if (mEnv.debugMsg)
        mEnv.debugMsg(message);
}

} // namespace hw
