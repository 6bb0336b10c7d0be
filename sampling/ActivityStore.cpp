#include "sampling/ActivityStore.h"

#include "sampling/DebugLog.h"

#include <QCryptographicHash>

namespace hw {

namespace schema {

QString CreateProcesses()
{
    return QStringLiteral(
        "CREATE TABLE 'processes' (  'app' VARCHAR NOT NULL,  'app_id' INTEGER NOT NULL DEFAULT 0,  "
        "'stamp' TIMESTAMP NOT NULL,  'seg_of_day' INTEGER NOT NULL DEFAULT 0,  "
        "'seg_of_week' INTEGER NOT NULL DEFAULT 1,  'hour_of_month' INTEGER NOT NULL DEFAULT 1,  "
        "'day_of_week' INTEGER NOT NULL DEFAULT 1,  'day_of_year' INTEGER NOT NULL DEFAULT 1,  "
        "'user_id' INTEGER NOT NULL DEFAULT 1,  'secsActive' INTEGER NOT NULL DEFAULT 0,  "
        "'secsKeyb' INTEGER NOT NULL DEFAULT 0,  'secsMous' INTEGER NOT NULL DEFAULT 0,  "
        "'secsOthr' INTEGER NOT NULL DEFAULT 0,  'secsUser' INTEGER NOT NULL DEFAULT 0,  "
        "'averageCPU' DOUBLE NOT NULL DEFAULT 0  ) ");
}

QString CreateAppTypes()
{
    return QStringLiteral("CREATE TABLE 'apptypes' (  'app_id' INTEGER PRIMARY KEY,  'app' VARCHAR NOT NULL,  "
                          "'group_id' INTEGER NOT NULL DEFAULT 0,  'type' INTEGER NOT NULL DEFAULT ")
        + QString::number(kDefaultCategory) + QStringLiteral(" ) ");
}

QString CreateLaunchStats()
{
    return QStringLiteral("CREATE TABLE 'launchStats' (  'stamp' TIMESTAMP NOT NULL,  "
                          "'action' INTEGER NOT NULL DEFAULT 0,  'msg' VARCHAR NOT NULL DEFAULT '' ) ");
}

QString CreateVersInfo() { return QStringLiteral("CREATE TABLE 'versInfo' (  'appVers' VARCHAR NOT NULL DEFAULT '' ) "); }

} // namespace schema

namespace messages {
const char kCreateFailed[] =
    "Unable to create the 'Hourwright Data' file in your user Preferences Folder.  "
    "Please check permissions on this directory and try again.  \r\rThis application must now quit.";
const char kOpenFailed[] =
    "Unable to open the 'Hourwright Data' file in your user Preferences Folder; even though this file does exist.  "
    "Please check permissions on the directory and file, and run 'Repair Permissions' using the 'Disk Utility' "
    "application.  \r\rThis application must now quit.";
const char kWriteFailed[] =
    "Unable to write to the 'Hourwright Data' file in your user Preferences Folder.  "
    "Please check permissions on the directory and file, and run 'Repair Permissions' using the 'Disk Utility' "
    "application.  \r\rThis application must now quit.";

QString NotADatabase(const QString& path)
{
    return QStringLiteral("The file '%1' is not a Hourwright activity database, or it is damaged.  "
                          "Hourwright has left it untouched.  Move it elsewhere to keep it, and Hourwright "
                          "will start a new one.  \r\rThis application must now quit.")
        .arg(path);
}
} // namespace messages

void DocFiles::_Initialize()
{
    pHourwiseData = {QStringLiteral("HourwiseData"), QStringLiteral("Data"), QStringLiteral("HW*x"), QString()};
}

QString WriteLockName()
{
    return QString::fromLatin1(
        QCryptographicHash::hash("HourwrightKoMutex", QCryptographicHash::Md5).toHex());
}

sql::Error StoreWriter::Write(const QString& statement, const QVariantList& values)
{
    if (!mLock.TryLock()) {
        if (!mRefusalNoted) {
            mRefusalNoted = true;
            DebugMsg(QStringLiteral("Another running copy owns the store; this copy writes nothing."));
        }
        return {};
    }
    sql::Error err;
    sql::Statement st = mDb.Prepare(statement, &err);
    if (!err)
        err = st.BindAll(values).Run();
    // Each statement is its own transaction (autocommit): when it succeeds it is
    // committed, when it fails nothing of it remains.
    if (err)
        DebugMsg(err.Text());
    return err;
}

} // namespace hw
