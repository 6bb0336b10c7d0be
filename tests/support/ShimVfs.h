#pragma once
// An SQLite VFS registered as the default in front of the real one, so that the
// program's own connections use it: it counts syncs, and it can act as a full disk
// (every write and truncate fails with SQLITE_FULL until it is switched off).

namespace hw::test {

class ShimVfs {
public:
    // Registers the shim as the default VFS; the destructor puts the real one back.
    ShimVfs();
    ~ShimVfs();
    ShimVfs(const ShimVfs&) = delete;
    ShimVfs& operator=(const ShimVfs&) = delete;

    static long Syncs();
    static void ResetSyncs();
    static void SetDiskFull(bool full);
};

} // namespace hw::test
