#pragma once
// The program's version record: what the version texts show and what the
// preference store packs into its version code.

namespace hw {

struct VersionRecord {
    int MajorVersion = 0;
    int MinorVersion = 0;
    int BugVersion = 0;
    int StageCode = 0; // 0 development, 1 alpha, 2 beta, 3 final
    int NonReleaseVersion = 0;
};

} // namespace hw
