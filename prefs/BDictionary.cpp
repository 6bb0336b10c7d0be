#include "prefs/BDictionary.h"

#include <QtEndian>

#include <limits>

namespace hw {

namespace {

constexpr qsizetype kDatetimeChars = 19;

template <typename T>
void PutBig(QByteArray& out, qsizetype at, T value)
{
    qToBigEndian(value, out.data() + at);
}

template <typename T>
T GetBig(QByteArrayView in, qsizetype at)
{
    return qFromBigEndian<T>(in.data() + at);
}

QByteArray Block(quint16 tag, qsizetype payload)
{
    QByteArray out(2 + payload, '\0');
    PutBig<quint16>(out, 0, tag);
    return out;
}

std::optional<quint16> TagOf(QByteArrayView block)
{
    if (block.size() < 2)
        return std::nullopt;
    return GetBig<quint16>(block, 0);
}

bool HasTag(QByteArrayView block, quint16 tag, qsizetype minimumSize)
{
    return block.size() >= minimumSize && TagOf(block) == tag;
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

std::optional<QByteArray> EncodeValue(const Variant& value, int depth, QString* error);

std::optional<QByteArray> EncodeDictionary(const Dictionary& dict, int depth, QString* error)
{
    if (depth > BDictionary::kMaxDepth) {
        SetError(error, QStringLiteral("dictionaries are nested more than %1 deep").arg(BDictionary::kMaxDepth));
        return std::nullopt;
    }
    const qsizetype pairs = dict.Count();
    QList<QByteArray> blocks;
    blocks.reserve(1 + 2 * pairs);
    blocks.append(Block(BDictionary::DictionaryTag, 8 * pairs));

    // Offsets are 32-bit in the format; a store that outgrows them cannot be written.
    qint64 offset = 2 + 8 * pairs;
    qsizetype slot = 2;
    for (const auto& [key, value] : dict.Pairs()) {
        for (const Variant* item : {&key, &value}) {
            std::optional<QByteArray> block = EncodeValue(*item, depth, error);
            if (!block)
                return std::nullopt;
            if (offset > std::numeric_limits<qint32>::max()) {
                SetError(error, QStringLiteral("the dictionary is too large to encode"));
                return std::nullopt;
            }
            PutBig<qint32>(blocks[0], slot, static_cast<qint32>(offset));
            slot += 4;
            offset += block->size();
            blocks.append(std::move(*block));
        }
    }
    return BDictionary::JoinMemoryBlocks(blocks);
}

std::optional<QByteArray> EncodeValue(const Variant& value, int depth, QString* error)
{
    switch (value.GetKind()) {
    case Variant::Kind::Nothing:
        return BDictionary::NilData();
    case Variant::Kind::Integer:
        return BDictionary::IntegerData(value.ToInt());
    case Variant::Kind::Double:
        return BDictionary::DoubleData(value.ToDouble());
    case Variant::Kind::DateTime:
        return BDictionary::DatetimeData(value.ToDateTime(), error);
    case Variant::Kind::Text:
        return BDictionary::StringData(value.ToText());
    case Variant::Kind::Boolean:
        return BDictionary::BooleanData(value.ToBool());
    case Variant::Kind::Color:
        return BDictionary::ColorData(value.ToColor());
    case Variant::Kind::Buffer:
        return BDictionary::MemoryBlockData(value.ToBuffer());
    case Variant::Kind::Dictionary:
        return EncodeDictionary(*value.DictionaryPtr(), depth + 1, error);
    case Variant::Kind::FileRef:
        return BDictionary::FolderItemData(value.ToFileRef());
    }
    SetError(error, QStringLiteral("a value of an unknown kind has no encoding"));
    return std::nullopt;
}

std::optional<Variant> DecodeValue(QByteArrayView block, int depth);

std::optional<Dictionary> DecodeDictionary(QByteArrayView block, int depth)
{
    if (depth > BDictionary::kMaxDepth || !HasTag(block, BDictionary::DictionaryTag, 2))
        return std::nullopt;
    Dictionary dict;
    if (block.size() == 2)
        return dict; // the head alone: an empty dictionary
    if (block.size() < 6)
        return std::nullopt;

    // The first offset is also where the table ends; the table must hold whole pairs.
    const qint32 tableEnd = GetBig<qint32>(block, 2);
    if (tableEnd < 2 || tableEnd > block.size() || (tableEnd - 2) % 8 != 0)
        return std::nullopt;
    const qsizetype entries = (tableEnd - 2) / 4;

    std::optional<Variant> key;
    for (qsizetype k = 0; k < entries; ++k) {
        const qint64 start = GetBig<qint32>(block, 2 + 4 * k);
        const qint64 end = k + 1 < entries ? GetBig<qint32>(block, 2 + 4 * (k + 1)) : block.size();
        if (start < tableEnd || end > block.size() || end - start < 2)
            return std::nullopt;
        std::optional<Variant> item = DecodeValue(block.sliced(start, end - start), depth);
        if (!item)
            return std::nullopt;
        if (k % 2 == 0)
            key = std::move(item);
        else
            dict.Insert(*key, *item);
    }
    return dict;
}

std::optional<Variant> DecodeValue(QByteArrayView block, int depth)
{
    if (block.isEmpty())
        return Variant();
    const std::optional<quint16> tag = TagOf(block);
    if (!tag)
        return std::nullopt;
    auto wrap = [](auto decoded) -> std::optional<Variant> {
        if (!decoded)
            return std::nullopt;
        return Variant(*decoded);
    };
    switch (*tag) {
    case BDictionary::IntegerTag:
        return wrap(BDictionary::ToInteger(block));
    case BDictionary::DoubleTag:
        return wrap(BDictionary::ToDouble(block));
    case BDictionary::DatetimeTag:
        return wrap(BDictionary::ToDatetime(block));
    case BDictionary::StringTag:
        return wrap(BDictionary::ToString(block));
    case BDictionary::BooleanTag:
        return wrap(BDictionary::ToBoolean(block));
    case BDictionary::ColorTag:
        return wrap(BDictionary::ToColor(block));
    case BDictionary::NilTag:
        return BDictionary::ToNil(block);
    case BDictionary::MemoryBlockTag:
        return Variant::Buffer(block.sliced(2).toByteArray());
    case BDictionary::DictionaryTag:
        return wrap(DecodeDictionary(block, depth + 1));
    case BDictionary::FolderItemTag:
        return wrap(BDictionary::ToFolderItem(block));
    default:
        return Variant::Buffer(block.toByteArray());
    }
}

int Digits(QByteArrayView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::optional<QByteArray> BDictionary::Convert(const Dictionary* dict, QString* error)
{
    if (!dict)
        return NilData();
    return EncodeDictionary(*dict, 1, error);
}

std::optional<Dictionary> BDictionary::Convert(QByteArrayView buffer) { return ToDictionary(buffer); }

QByteArray BDictionary::IntegerData(qint32 value)
{
    if (value >= 0 && value <= 255) {
        QByteArray out = Block(IntegerTag, 1);
        out[2] = static_cast<char>(value);
        return out;
    }
    if (value >= -32768 && value <= 32767) {
        QByteArray out = Block(IntegerTag, 2);
        PutBig<qint16>(out, 2, static_cast<qint16>(value));
        return out;
    }
    QByteArray out = Block(IntegerTag, 4);
    PutBig<qint32>(out, 2, value);
    return out;
}

QByteArray BDictionary::DoubleData(double value)
{
    QByteArray out = Block(DoubleTag, 8);
    PutBig<double>(out, 2, value);
    return out;
}

std::optional<QByteArray> BDictionary::DatetimeData(const QDateTime& value, QString* error)
{
    // Stored as local wall-clock text of exactly 19 characters; a date that has
    // none (invalid, or a year outside 1 to 9999) cannot be written.
    const QDateTime local = value.toLocalTime();
    const QDate d = local.date();
    if (!local.isValid() || d.year() < 1 || d.year() > 9999) {
        SetError(error, QStringLiteral("a date-time without a four-digit year has no encoding"));
        return std::nullopt;
    }
    const QTime t = local.time();
    const QByteArray text = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                                              t.minute(), t.second())
                                .toLatin1();
    QByteArray out = Block(DatetimeTag, 0);
    out += text;
    return out;
}

QByteArray BDictionary::StringData(const Text& value)
{
    QByteArray out = Block(StringTag, 4);
    PutBig<qint32>(out, 2, value.encoding);
    out += value.bytes;
    return out;
}

QByteArray BDictionary::BooleanData(bool value)
{
    QByteArray out = Block(BooleanTag, 1);
    out[2] = value ? 1 : 0;
    return out;
}

QByteArray BDictionary::ColorData(Color value)
{
    QByteArray out = Block(ColorTag, 3);
    out[2] = static_cast<char>(value.red);
    out[3] = static_cast<char>(value.green);
    out[4] = static_cast<char>(value.blue);
    return out;
}

QByteArray BDictionary::NilData() { return Block(NilTag, 0); }

QByteArray BDictionary::MemoryBlockData(const QByteArray& value) { return Block(MemoryBlockTag, 0) + value; }

std::optional<QByteArray> BDictionary::DictionaryData(const Dictionary& value, QString* error)
{
    return EncodeDictionary(value, 1, error);
}

QByteArray BDictionary::FolderItemData(const FileRef& value) { return Block(FolderItemTag, 0) + value.path; }

std::optional<QByteArray> BDictionary::VariantData(const Variant& value, QString* error)
{
    return EncodeValue(value, 0, error);
}

std::optional<qint32> BDictionary::ToInteger(QByteArrayView block)
{
    if (!HasTag(block, IntegerTag, 3))
        return std::nullopt;
    switch (block.size()) {
    case 3:
        return static_cast<quint8>(block[2]);
    case 4:
        return GetBig<qint16>(block, 2);
    case 5:
        return std::nullopt; // too short for the 32-bit form
    default:
        return GetBig<qint32>(block, 2);
    }
}

std::optional<double> BDictionary::ToDouble(QByteArrayView block)
{
    if (!HasTag(block, DoubleTag, 10))
        return std::nullopt;
    return GetBig<double>(block, 2);
}

std::optional<QDateTime> BDictionary::ToDatetime(QByteArrayView block)
{
    if (!HasTag(block, DatetimeTag, 2 + kDatetimeChars))
        return std::nullopt;
    const QByteArrayView text = block.sliced(2, kDatetimeChars);
    if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const QDate date(Digits(text, 0, 4), Digits(text, 5, 2), Digits(text, 8, 2));
    const QTime time(Digits(text, 11, 2), Digits(text, 14, 2), Digits(text, 17, 2));
    if (!date.isValid() || date.year() < 1 || !time.isValid())
        return std::nullopt;
    const QDateTime value(date, time);
    if (!value.isValid())
        return std::nullopt;
    return value;
}

std::optional<Text> BDictionary::ToString(QByteArrayView block)
{
    if (!HasTag(block, StringTag, 6))
        return std::nullopt;
    return Text{block.sliced(6).toByteArray(), GetBig<qint32>(block, 2)};
}

std::optional<bool> BDictionary::ToBoolean(QByteArrayView block)
{
    if (!HasTag(block, BooleanTag, 3))
        return std::nullopt;
    return block[2] != 0;
}

std::optional<Color> BDictionary::ToColor(QByteArrayView block)
{
    if (!HasTag(block, ColorTag, 5))
        return std::nullopt;
    return Color{static_cast<quint8>(block[2]), static_cast<quint8>(block[3]), static_cast<quint8>(block[4])};
}

std::optional<Variant> BDictionary::ToNil(QByteArrayView block)
{
    if (!HasTag(block, NilTag, 2))
        return std::nullopt;
    return Variant();
}

std::optional<QByteArray> BDictionary::ToMemoryBlock(QByteArrayView block)
{
    if (!HasTag(block, MemoryBlockTag, 2))
        return std::nullopt;
    return block.sliced(2).toByteArray();
}

std::optional<Dictionary> BDictionary::ToDictionary(QByteArrayView block) { return DecodeDictionary(block, 1); }

std::optional<FileRef> BDictionary::ToFolderItem(QByteArrayView block)
{
    if (!HasTag(block, FolderItemTag, 2))
        return std::nullopt;
    // A record shorter than one byte is a missing reference.
    if (block.size() < 3)
        return FileRef{};
    return FileRef{block.sliced(2).toByteArray()};
}

std::optional<Variant> BDictionary::ToVariant(QByteArrayView block) { return DecodeValue(block, 0); }

QByteArray BDictionary::JoinMemoryBlocks(const QList<QByteArray>& blocks)
{
    qsizetype total = 0;
    for (const QByteArray& b : blocks)
        total += b.size();
    QByteArray out;
    out.reserve(total);
    for (const QByteArray& b : blocks)
        out += b;
    return out;
}

QByteArray BDictionary::EncryptionKey(const QByteArray& keyText)
{
    if (keyText.size() >= 64 || keyText.isEmpty())
        return keyText;
    QByteArray key;
    while (key.size() < 64)
        key += keyText;
    return key;
}

namespace {
// Odd key bytes are added on encryption and even ones subtracted; decryption undoes
// it with the opposite signs, so both are one walk with a direction.
QByteArray& ApplyCipher(QByteArray& data, const QByteArray& key, int direction)
{
    if (key.isEmpty())
        return data;
    const qsizetype L = key.size();
    char* d = data.data();
    for (qsizetype j = 0; j < data.size(); ++j) {
        const quint8 k = static_cast<quint8>(key[j % L]);
        const int sign = (k % 2 ? 1 : -1) * direction;
        d[j] = static_cast<char>(static_cast<quint8>(d[j]) + sign * k);
    }
    return data;
}
} // namespace

QByteArray& BDictionary::Encrypt(QByteArray& data, const QByteArray& keyText)
{
    return ApplyCipher(data, EncryptionKey(keyText), +1);
}

QByteArray& BDictionary::Decrypt(QByteArray& data, const QByteArray& keyText)
{
    return ApplyCipher(data, EncryptionKey(keyText), -1);
}

} // namespace hw
