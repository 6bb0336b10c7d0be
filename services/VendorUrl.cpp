#include "services/VendorUrl.h"

#include <QHostAddress>

namespace hw::VendorUrl {

namespace {

bool IsLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl Root(const QUrl& base)
{
    QUrl root;
    root.setScheme(base.scheme());
    root.setHost(base.host());
    root.setPort(base.port());
    root.setPath(QStringLiteral("/"));
    return root;
}

bool SameServer(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port() && a.userInfo().isEmpty()
           && b.userInfo().isEmpty();
}

} // namespace

std::optional<QUrl> CheckedBase(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    if (url.scheme() == QLatin1String("https"))
        return url;
    if (url.scheme() == QLatin1String("http") && IsLoopbackHost(url.host()))
        return url;
    return std::nullopt;
}

QUrl Page(const QUrl& base, const QString& absolutePath)
{
    QUrl page = Root(base);
    page.setPath(absolutePath);
    return page;
}

std::optional<QUrl> Download(const QUrl& base, const QString& relativePath)
{
    for (const QChar c : relativePath) {
        if (c.unicode() < 0x21 || c.unicode() == 0x7f || c == QLatin1Char('\\'))
            return std::nullopt;
    }
    if (relativePath.startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (relativePath.isEmpty())
        return Root(base);
    const QUrl relative(relativePath, QUrl::StrictMode);
    if (!relative.isValid() || !relative.scheme().isEmpty() || !relative.authority().isEmpty())
        return std::nullopt;
    const QUrl root = Root(base);
    const QUrl target = root.resolved(relative);
    if (!target.isValid() || !SameServer(target, root))
        return std::nullopt;
    return target;
}

} // namespace hw::VendorUrl
