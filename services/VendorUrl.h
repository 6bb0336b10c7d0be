#pragma once
// Addresses on the vendor's web server. Everything the services send or open is built
// here from one base address, and nothing leaves that server's scheme and host.

#include <QString>
#include <QUrl>
#include <optional>

namespace hw::VendorUrl {

// The base address when it may carry reports: https, or plain http to a loopback host
// (a server on this machine, as the tests run one). nullopt for anything else.
std::optional<QUrl> CheckedBase(const QString& address);
// A page given by its path from the server's root ("/feedback.php").
QUrl Page(const QUrl& base, const QString& absolutePath);
// The download page named by an update reply, relative to the server's root. nullopt
// for a path that would change the scheme, the host or the port, or that is no clean
// relative path (leading slash, backslash, control characters, white space).
std::optional<QUrl> Download(const QUrl& base, const QString& relativePath);

} // namespace hw::VendorUrl
