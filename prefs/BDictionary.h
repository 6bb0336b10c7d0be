#pragma once
// The typed dictionary encoding: every value becomes a block that starts with a
// two-byte tag, and a dictionary is an offset table followed by its key and value
// blocks, so dictionaries nest. Big-endian throughout, whatever the host. It is a
// file format (the preference file) and a wire format (the feedback payload).
//
// The decoders trust nothing they read: every offset, length, tag and the nesting
// depth is checked against the buffer, and anything that does not fit gives
// nullopt instead of a value. Encoders refuse, with a message, what they could
// only write half of.

#include "prefs/Variant.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace hw {

class BDictionary {
public:
    enum Tag : quint16 {
        IntegerTag = 2,
        DoubleTag = 5,
        DatetimeTag = 7,
        StringTag = 8,
        BooleanTag = 11,
        ColorTag = 16,
        NilTag = 51,
        MemoryBlockTag = 71,
        DictionaryTag = 91,
        FolderItemTag = 381,
    };

    // Dictionaries nest at most this deep, counting the outermost one; both sides
    // keep to it, so whatever is written can be read back.
    static constexpr int kMaxDepth = 64;

    // The dictionary block, or for no dictionary the "nothing" block.
    static std::optional<QByteArray> Convert(const Dictionary* dict, QString* error = nullptr);
    // nullopt for a buffer that does not hold a whole, well-formed dictionary block.
    static std::optional<Dictionary> Convert(QByteArrayView buffer);

    static QByteArray IntegerData(qint32 value);
    static QByteArray DoubleData(double value);
    static std::optional<QByteArray> DatetimeData(const QDateTime& value, QString* error = nullptr);
    static QByteArray StringData(const Text& value);
    static QByteArray BooleanData(bool value);
    static QByteArray ColorData(Color value);
    static QByteArray NilData();
    static QByteArray MemoryBlockData(const QByteArray& value);
    static std::optional<QByteArray> DictionaryData(const Dictionary& value, QString* error = nullptr);
    static QByteArray FolderItemData(const FileRef& value);
    static std::optional<QByteArray> VariantData(const Variant& value, QString* error = nullptr);

    // Each decoder reads one whole block, tag included, and checks the tag.
    static std::optional<qint32> ToInteger(QByteArrayView block);
    static std::optional<double> ToDouble(QByteArrayView block);
    static std::optional<QDateTime> ToDatetime(QByteArrayView block);
    static std::optional<Text> ToString(QByteArrayView block);
    static std::optional<bool> ToBoolean(QByteArrayView block);
    static std::optional<Color> ToColor(QByteArrayView block);
    static std::optional<Variant> ToNil(QByteArrayView block);
    static std::optional<QByteArray> ToMemoryBlock(QByteArrayView block);
    static std::optional<Dictionary> ToDictionary(QByteArrayView block);
    static std::optional<FileRef> ToFolderItem(QByteArrayView block);
    // An unknown tag is no damage: the whole block comes back as a byte buffer.
    // An empty block is nothing.
    static std::optional<Variant> ToVariant(QByteArrayView block);

    static QByteArray JoinMemoryBlocks(const QList<QByteArray>& blocks);

    // The byte cipher, in place; the length never changes.
    static QByteArray& Encrypt(QByteArray& data, const QByteArray& keyText);
    static QByteArray& Decrypt(QByteArray& data, const QByteArray& keyText);
    // Keys of 64 bytes or more are used as they are; a shorter one is repeated up
    // to 64 bytes. An empty key leaves the data as it is.
    static QByteArray EncryptionKey(const QByteArray& keyText);
};

} // namespace hw
