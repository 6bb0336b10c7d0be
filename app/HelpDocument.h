#pragma once
// Where the user's help, "hourwright.pdf", is found: beside the executable (the
// build tree), then in the shared data folder of an installed copy.

#include <QString>

namespace hw {

inline constexpr char kHelpFileName[] = "hourwright.pdf";

// The help file's path, or an empty text when neither place has it.
QString FindHelpDocument(const QString& executableFolder);
// The alert shown when there is no help file, ending with the vendor's address.
QString HelpMissingText(const QString& vendorUrl);
// The alert shown when the help file is there but no program opened it.
QString HelpNotOpenedText(const QString& path, const QString& vendorUrl);
// The alert shown when no program opened a web address.
QString UrlNotOpenedText(const QString& url);

} // namespace hw
