#include "prefs/Variant.h"

#include <QFile>
#include <QHash>

#include <cmath>
#include <limits>

namespace hw {

namespace {

template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

size_t Mix(size_t seed, size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

// Every NaN is one key and 0.0 is -0.0, so equal keys always hash alike.
size_t HashDouble(double d)
{
    if (std::isnan(d))
        return 0x7ff8;
    if (d == 0)
        return 0;
    return qHash(d);
}

qint32 ClampToInt(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (d <= std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(d);
}

} // namespace

FileRef FileRef::FromPath(const QString& path) { return FileRef{path.isEmpty() ? QByteArray() : QFile::encodeName(path)}; }

QString FileRef::Path() const { return QFile::decodeName(path); }

Variant::Variant(const hw::Dictionary& v)
    : mValue(std::in_place_type<std::shared_ptr<const hw::Dictionary>>, std::make_shared<const hw::Dictionary>(v))
{
}

Variant Variant::Buffer(QByteArray bytes)
{
    Variant v;
    v.mValue.emplace<QByteArray>(std::move(bytes));
    return v;
}

qint32 Variant::ToInt(qint32 fallback) const
{
    if (auto p = std::get_if<qint32>(&mValue))
        return *p;
    if (auto p = std::get_if<double>(&mValue))
        return ClampToInt(*p);
    if (auto p = std::get_if<bool>(&mValue))
        return *p ? 1 : 0;
    return fallback;
}

double Variant::ToDouble(double fallback) const
{
    if (auto p = std::get_if<double>(&mValue))
        return *p;
    if (auto p = std::get_if<qint32>(&mValue))
        return *p;
    if (auto p = std::get_if<bool>(&mValue))
        return *p ? 1 : 0;
    return fallback;
}

bool Variant::ToBool(bool fallback) const
{
    if (auto p = std::get_if<bool>(&mValue))
        return *p;
    if (auto p = std::get_if<qint32>(&mValue))
        return *p != 0;
    if (auto p = std::get_if<double>(&mValue))
        return *p != 0;
    return fallback;
}

QString Variant::ToString(const QString& fallback) const
{
    if (auto p = std::get_if<hw::Text>(&mValue))
        return QString::fromUtf8(p->bytes);
    return fallback;
}

hw::Text Variant::ToText() const
{
    if (auto p = std::get_if<hw::Text>(&mValue))
        return *p;
    return {};
}

QDateTime Variant::ToDateTime() const
{
    if (auto p = std::get_if<QDateTime>(&mValue))
        return *p;
    return {};
}

hw::Color Variant::ToColor(hw::Color fallback) const
{
    if (auto p = std::get_if<hw::Color>(&mValue))
        return *p;
    return fallback;
}

QByteArray Variant::ToBuffer() const
{
    if (auto p = std::get_if<QByteArray>(&mValue))
        return *p;
    return {};
}

hw::Dictionary Variant::ToDictionary() const
{
    if (auto p = std::get_if<std::shared_ptr<const hw::Dictionary>>(&mValue))
        return **p;
    return {};
}

const hw::Dictionary* Variant::DictionaryPtr() const
{
    if (auto p = std::get_if<std::shared_ptr<const hw::Dictionary>>(&mValue))
        return p->get();
    return nullptr;
}

hw::FileRef Variant::ToFileRef() const
{
    if (auto p = std::get_if<hw::FileRef>(&mValue))
        return *p;
    return {};
}

bool operator==(const Variant& a, const Variant& b)
{
    if (a.mValue.index() != b.mValue.index())
        return false;
    return std::visit(
        Overloaded{
            [](const std::monostate&) { return true; },
            [&](const double& x) {
                const double y = std::get<double>(b.mValue);
                return x == y || (std::isnan(x) && std::isnan(y));
            },
            [&](const hw::Text& x) { return x.bytes == std::get<hw::Text>(b.mValue).bytes; },
            [&](const std::shared_ptr<const hw::Dictionary>& x) {
                const auto& y = std::get<std::shared_ptr<const hw::Dictionary>>(b.mValue);
                return x == y || *x == *y;
            },
            [&](const auto& x) { return x == std::get<std::decay_t<decltype(x)>>(b.mValue); },
        },
        a.mValue);
}

size_t Variant::Hash() const
{
    const size_t kind = mValue.index();
    return Mix(kind, std::visit(Overloaded{
                                    [](const std::monostate&) -> size_t { return 0; },
                                    [](qint32 x) -> size_t { return qHash(x); },
                                    [](double x) { return HashDouble(x); },
                                    [](const QDateTime& x) -> size_t { return qHash(x); },
                                    [](const hw::Text& x) -> size_t { return qHash(x.bytes); },
                                    [](bool x) -> size_t { return x ? 1 : 0; },
                                    [](const hw::Color& x) -> size_t {
                                        return (size_t(x.red) << 16) | (size_t(x.green) << 8) | x.blue;
                                    },
                                    [](const QByteArray& x) -> size_t { return qHash(x); },
                                    [](const std::shared_ptr<const hw::Dictionary>& x) { return x->Hash(); },
                                    [](const hw::FileRef& x) -> size_t { return qHash(x.path); },
                                },
                                mValue));
}

const Variant* Dictionary::Find(const Variant& key) const
{
    const auto it = mIndex.find(key);
    return it == mIndex.end() ? nullptr : &mPairs[it->second].second;
}

Variant Dictionary::Value(const Variant& key) const
{
    const Variant* v = Find(key);
    return v ? *v : Variant();
}

Variant Dictionary::Lookup(const Variant& key, const Variant& fallback) const
{
    const Variant* v = Find(key);
    return v ? *v : fallback;
}

void Dictionary::Insert(const Variant& key, const Variant& value)
{
    const auto [it, added] = mIndex.try_emplace(key, mPairs.size());
    if (added)
        mPairs.emplace_back(key, value);
    else
        mPairs[it->second].second = value;
}

bool Dictionary::Remove(const Variant& key)
{
    const auto it = mIndex.find(key);
    if (it == mIndex.end())
        return false;
    const size_t at = it->second;
    mIndex.erase(it);
    mPairs.erase(mPairs.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& entry : mIndex) {
        if (entry.second > at)
            --entry.second;
    }
    return true;
}

bool operator==(const Dictionary& a, const Dictionary& b)
{
    if (a.Count() != b.Count())
        return false;
    for (const auto& [key, value] : a.mPairs) {
        const Variant* other = b.Find(key);
        if (!other || !(*other == value))
            return false;
    }
    return true;
}

size_t Dictionary::Hash() const
{
    // Order-free, like equality: the sum of the pairs' own hashes.
    size_t h = mPairs.size();
    for (const auto& [key, value] : mPairs)
        h += Mix(key.Hash(), value.Hash());
    return h;
}

} // namespace hw
