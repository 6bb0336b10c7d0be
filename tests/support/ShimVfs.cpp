#include "support/ShimVfs.h"

#include <atomic>
#include <sqlite3.h>

namespace hw::test {

namespace {

sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gShim;
std::atomic<long> gSyncs {0};
std::atomic<bool> gFull {false};

struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real; // allocated right behind this struct
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

int Close(sqlite3_file* f) { return Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK; }
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); }
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    return gFull ? SQLITE_FULL : Real(f)->pMethods->xWrite(Real(f), b, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 s) { return gFull ? SQLITE_FULL : Real(f)->pMethods->xTruncate(Real(f), s); }
int Sync(sqlite3_file* f, int flags)
{
    ++gSyncs;
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); }
int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
int CheckReservedLock(sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); }
int FileControl(sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int i, int sz, int e, void volatile** p) { return Real(f)->pMethods->xShmMap(Real(f), i, sz, e, p); }
int ShmLock(sqlite3_file* f, int o, int n, int fl) { return Real(f)->pMethods->xShmLock(Real(f), o, n, fl); }
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); }
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return Real(f)->pMethods->xFetch(Real(f), o, n, p); }
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); }

const sqlite3_io_methods kMethods = {3,        Close,     Read,     Write,       Truncate,
                                     Sync,     FileSize,  Lock,     Unlock,      CheckReservedLock,
                                     FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock,
                                     ShmBarrier, ShmUnmap, Fetch,   Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* sf = reinterpret_cast<ShimFile*>(f);
    sf->real = reinterpret_cast<sqlite3_file*>(sf + 1);
    const int rc = gReal->xOpen(gReal, name, sf->real, flags, outFlags);
    // SQLite calls xClose only when pMethods is set, so leave it empty on failure.
    sf->base.pMethods = rc == SQLITE_OK ? &kMethods : nullptr;
    return rc;
}

} // namespace

ShimVfs::ShimVfs()
{
    gReal = sqlite3_vfs_find(nullptr);
    gShim = *gReal;
    gShim.zName = "hw-test-shim";
    gShim.szOsFile = int(sizeof(ShimFile)) + gReal->szOsFile;
    gShim.xOpen = Open;
    gFull = false;
    sqlite3_vfs_register(&gShim, 1);
}

ShimVfs::~ShimVfs()
{
    gFull = false;
    sqlite3_vfs_unregister(&gShim);
    sqlite3_vfs_register(gReal, 1);
}

long ShimVfs::Syncs() { return gSyncs; }
void ShimVfs::ResetSyncs() { gSyncs = 0; }
void ShimVfs::SetDiskFull(bool full) { gFull = full; }

} // namespace hw::test
