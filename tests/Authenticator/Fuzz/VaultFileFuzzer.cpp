// Feeds arbitrary input to every reader of the authenticator's vault on disk. The first byte
// picks the reader by its value modulo 7: 0 the file's bytes under a fixed key, 1 a record
// sealed under that key and read as a file, 2 the file's record alone, 3 a snapshot, 4 an
// account, 5 a folder, 6 a tag. A reader may refuse the input but must never crash, trip a
// sanitizer or hang; whatever it accepts must be written and read again unchanged, and a file
// that opens and decodes is reported as loaded or as another user's, nothing else.
#include "DAVev/Authenticator/VaultFile.h"
#include "DAVev/Core/JsonReader.h"
#include "Platform/Crypto/Crypto.h"
#include "Platform/Files/JsonWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tavrix;

namespace {

const QString fuzzUser = QStringLiteral("u-fuzz");

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The key the corpus's sealed file was made with: bytes 0 to 31.
QByteArray fixedKey()
{
    QByteArray key(32, '\0');
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(i);
    return key;
}

template <typename Record>
std::optional<Record> decoded(const QByteArray &bytes)
{
    try {
        return Record::fromJson(JsonReader(JsonReader::parse(bytes)));
    } catch (const JsonReader::Error &) {
        return std::nullopt;
    }
}

template <typename Record>
void roundTrip(const QByteArray &bytes, const char *what)
{
    const std::optional<Record> record = decoded<Record>(bytes);
    if (record)
        require(decoded<Record>(platform::JsonWriter::compact(record->toJson())) == record, what);
}

// A file that opened and decoded: sealed again, it reads back as the same record for the same owner.
void checkReading(const VaultFile::Reading &reading)
{
    require((reading.cached.has_value()) == (reading.fault == VaultFile::Fault::none), "a record exactly when nothing failed");
    if (!reading.cached) {
        require(reading.outcome == VaultFile::Outcome::unreadable, "a failed file is unreadable");
        return;
    }
    require(reading.opener == 0, "the one key opened it");
    require(reading.outcome != VaultFile::Outcome::unreadable, "a file that opens is loaded or another user's");
    require((reading.outcome == VaultFile::Outcome::loaded) == (reading.cached->userId == fuzzUser), "the owner decides the outcome");
    const std::optional<QByteArray> sealed = VaultFile::seal(fixedKey(), *reading.cached);
    require(sealed.has_value(), "a decoded record seals");
    const VaultFile::Reading again = VaultFile::read(*sealed, {fixedKey()}, fuzzUser);
    require(again.outcome == reading.outcome && again.cached == reading.cached, "file round trip");
}

void readFile(const QByteArray &bytes)
{
    checkReading(VaultFile::read(bytes, {fixedKey()}, fuzzUser));
}

void readSealedRecord(const QByteArray &plaintext)
{
    const std::optional<QByteArray> sealed = platform::Crypto::aesGcmSeal(fixedKey(), plaintext);
    require(sealed.has_value(), "any text seals");
    const VaultFile::Reading reading = VaultFile::read(*sealed, {fixedKey()}, fuzzUser);
    require(reading.opener == 0, "a sealed file opens with its key");
    require(reading.cached.has_value() == decoded<VaultFile::Cached>(plaintext).has_value(), "the file decodes as its record does");
    checkReading(reading);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 7) {
    case 0: readFile(rest); break;
    case 1: readSealedRecord(rest); break;
    case 2: roundTrip<VaultFile::Cached>(rest, "record round trip"); break;
    case 3: roundTrip<VaultSyncSnapshot>(rest, "snapshot round trip"); break;
    case 4: roundTrip<VaultAccount>(rest, "account round trip"); break;
    case 5: roundTrip<Folder>(rest, "folder round trip"); break;
    default: roundTrip<Tag>(rest, "tag round trip"); break;
    }
    return 0;
}
