#pragma once
// The dynamically typed values of the preference store and of the typed
// dictionary encoding, and the dictionary that maps such values to such values.
// The set of kinds is closed: a value that has no encoding cannot be built.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace hw {

// Text-encoding codes stored beside every text. The bytes are never converted;
// the code only says what they are.
inline constexpr qint32 kUtf8Encoding = 0x08000100;
inline constexpr qint32 kNoEncoding = -1;

struct Color {
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

struct Text {
    QByteArray bytes;
    qint32 encoding = kUtf8Encoding;
};

// On Linux a file is referred to by its absolute path, kept as the file system's
// bytes so that a name in no valid encoding survives. Empty means no file.
struct FileRef {
    QByteArray path;
    static FileRef FromPath(const QString& path);
    QString Path() const;
    bool IsMissing() const { return path.isEmpty(); }
    friend bool operator==(const FileRef&, const FileRef&) = default;
};

class Dictionary;

class Variant {
public:
    enum class Kind { Nothing, Integer, Double, DateTime, Text, Boolean, Color, Buffer, Dictionary, FileRef };

    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(int v) : mValue(std::in_place_type<qint32>, v) {}
    Variant(bool v) : mValue(std::in_place_type<bool>, v) {}
    Variant(double v) : mValue(std::in_place_type<double>, v) {}
    Variant(const QDateTime& v) : mValue(std::in_place_type<QDateTime>, v) {}
    Variant(const QString& v) : mValue(std::in_place_type<hw::Text>, hw::Text{v.toUtf8(), kUtf8Encoding}) {}
    Variant(const char* v) : Variant(QString::fromUtf8(v)) {}
    Variant(hw::Text v) : mValue(std::in_place_type<hw::Text>, std::move(v)) {}
    Variant(hw::Color v) : mValue(std::in_place_type<hw::Color>, v) {}
    Variant(hw::FileRef v) : mValue(std::in_place_type<hw::FileRef>, std::move(v)) {}
    Variant(const hw::Dictionary& v);
    // Any other pointer would silently become a boolean; objects have no encoding.
    template <typename T>
    Variant(T*) = delete;
    // A byte buffer, never text: the two kinds are stored differently.
    static Variant Buffer(QByteArray bytes);

    Kind GetKind() const { return static_cast<Kind>(mValue.index()); }
    bool IsNothing() const { return GetKind() == Kind::Nothing; }

    // Each accessor gives the value when it is of that kind (numbers and booleans
    // convert among themselves) and the fallback otherwise, so that a setting of
    // an unexpected kind reads like an absent one.
    qint32 ToInt(qint32 fallback = 0) const;
    double ToDouble(double fallback = 0) const;
    bool ToBool(bool fallback = false) const;
    QString ToString(const QString& fallback = {}) const; // the bytes read as UTF-8
    hw::Text ToText() const;
    QDateTime ToDateTime() const;
    hw::Color ToColor(hw::Color fallback = {}) const;
    QByteArray ToBuffer() const;
    hw::Dictionary ToDictionary() const;
    // The dictionary held, without a copy; null for any other kind.
    const hw::Dictionary* DictionaryPtr() const;
    hw::FileRef ToFileRef() const;

    // Keys compare by kind and value. Two texts with the same bytes are the same
    // key whatever their encoding codes say; dictionaries compare by content.
    friend bool operator==(const Variant& a, const Variant& b);
    size_t Hash() const;

private:
    using Storage = std::variant<std::monostate, qint32, double, QDateTime, hw::Text, bool, hw::Color, QByteArray,
                                 std::shared_ptr<const hw::Dictionary>, hw::FileRef>;
    Storage mValue;
};

struct VariantHash {
    size_t operator()(const Variant& v) const { return v.Hash(); }
};

// Pairs keep the order in which they were first inserted; replacing a value keeps
// its place.
class Dictionary {
public:
    using Pair = std::pair<Variant, Variant>;

    int Count() const { return static_cast<int>(mPairs.size()); }
    bool IsEmpty() const { return mPairs.empty(); }
    bool HasKey(const Variant& key) const { return mIndex.count(key) != 0; }
    const Variant* Find(const Variant& key) const;
    Variant Value(const Variant& key) const;
    Variant Lookup(const Variant& key, const Variant& fallback) const;
    void Insert(const Variant& key, const Variant& value);
    bool Remove(const Variant& key);
    const std::vector<Pair>& Pairs() const { return mPairs; }

    friend bool operator==(const Dictionary& a, const Dictionary& b);
    size_t Hash() const;

private:
    std::vector<Pair> mPairs;
    std::unordered_map<Variant, size_t, VariantHash> mIndex;
};

} // namespace hw
