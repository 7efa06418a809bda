/*
 * Reads and writes the fixed little-endian ZIP records, finds the central directory from the end
 * of an archive, parses the ZIP64 and block-list extra fields, and converts DOS date and time
 * stamps. Each record reader goes through a ByteReader whose failure sticks: once a read would
 * pass the end, every later read returns zero, so a reader takes all its fields and checks ok()
 * once at the end. locateDirectory reads the archive's tail, asks endRecordCandidates for end
 * records in order of preference, and tries each through locateFrom until one points at a real
 * directory.
 */
#include "zip/format/zipstructs.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <zlib.h>

namespace qel::zipfmt {

bool ByteReader::need(std::size_t n) {
  // Written as n > size_ - pos_ rather than pos_ + n > size_ so a huge n cannot wrap around; once
  // ok_ is false even a request for zero bytes fails.
  if (!ok_ || n > size_ - pos_) {
    ok_ = false;
    return false;
  }
  return true;
}

std::uint8_t ByteReader::u8() {
  if (!need(1)) return 0;
  return p_[pos_++];
}

// On failure the value is 0 and the position does not move; callers learn of it only through ok().
std::uint16_t ByteReader::u16() {
  if (!need(2)) return 0;
  std::uint16_t v = getLe16(p_ + pos_);
  pos_ += 2;
  return v;
}

std::uint32_t ByteReader::u32() {
  if (!need(4)) return 0;
  std::uint32_t v = getLe32(p_ + pos_);
  pos_ += 4;
  return v;
}

bool ByteReader::bytes(void *out, std::size_t n) {
  if (!need(n)) return false;
  // The guard keeps memcpy from being called with a null `out` when n is zero.
  if (n) std::memcpy(out, p_ + pos_, n);
  pos_ += n;
  return true;
}

bool ByteReader::skip(std::size_t n) {
  if (!need(n)) return false;
  pos_ += n;
  return true;
}

bool LocalHeader::read(const unsigned char *data, std::size_t size) {
  ByteReader r(data, size);
  // A wrong signature returns before any field is touched; short data still assigns the fields
  // read so far, and the later ones get zeros, before ok() reports false.
  if (r.u32() != kLocalSig) return false;
  versionNeeded = r.u16();
  flags = r.u16();
  method = r.u16();
  dosTime = r.u16();
  dosDate = r.u16();
  crc = r.u32();
  compressedSize = r.u32();
  uncompressedSize = r.u32();
  nameLength = r.u16();
  extraLength = r.u16();
  return r.ok();
}

void LocalHeader::write(std::vector<unsigned char> &out) const {
  // Appends 30 bytes (4 + 5×2 + 3×4 + 2×2) in the same order read() takes them.
  ByteWriter w(out);
  w.u32(kLocalSig);
  w.u16(versionNeeded);
  w.u16(flags);
  w.u16(method);
  w.u16(dosTime);
  w.u16(dosDate);
  w.u32(crc);
  w.u32(compressedSize);
  w.u32(uncompressedSize);
  w.u16(nameLength);
  w.u16(extraLength);
}

bool CentralHeader::read(const unsigned char *data, std::size_t size) {
  ByteReader r(data, size);
  if (r.u32() != kCentralSig) return false;
  versionMadeBy = r.u16();
  versionNeeded = r.u16();
  flags = r.u16();
  method = r.u16();
  dosTime = r.u16();
  dosDate = r.u16();
  crc = r.u32();
  compressedSize = r.u32();
  uncompressedSize = r.u32();
  nameLength = r.u16();
  extraLength = r.u16();
  commentLength = r.u16();
  diskNumberStart = r.u16();
  internalAttributes = r.u16();
  externalAttributes = r.u32();
  localHeaderOffset = r.u32();
  return r.ok();
}

void CentralHeader::write(std::vector<unsigned char> &out) const {
  // Appends 46 bytes; externalAttributes and localHeaderOffset are the last two 32-bit words.
  ByteWriter w(out);
  w.u32(kCentralSig);
  w.u16(versionMadeBy);
  w.u16(versionNeeded);
  w.u16(flags);
  w.u16(method);
  w.u16(dosTime);
  w.u16(dosDate);
  w.u32(crc);
  w.u32(compressedSize);
  w.u32(uncompressedSize);
  w.u16(nameLength);
  w.u16(extraLength);
  w.u16(commentLength);
  w.u16(diskNumberStart);
  w.u16(internalAttributes);
  w.u32(externalAttributes);
  w.u32(localHeaderOffset);
}

// Reads 22 bytes: directorySize sits at byte 12 and commentLength at byte 20, the offsets
// endRecordCandidates reads directly.
bool EndRecord::read(const unsigned char *data, std::size_t size) {
  ByteReader r(data, size);
  if (r.u32() != kEndSig) return false;
  diskNumber = r.u16();
  directoryDisk = r.u16();
  entriesOnDisk = r.u16();
  totalEntries = r.u16();
  directorySize = r.u32();
  directoryOffset = r.u32();
  commentLength = r.u16();
  return r.ok();
}

void EndRecord::write(std::vector<unsigned char> &out) const {
  ByteWriter w(out);
  w.u32(kEndSig);
  w.u16(diskNumber);
  w.u16(directoryDisk);
  w.u16(entriesOnDisk);
  w.u16(totalEntries);
  w.u32(directorySize);
  w.u32(directoryOffset);
  w.u16(commentLength);
}

void DataDescriptor::write(std::vector<unsigned char> &out) const {
  ByteWriter w(out);
  w.u32(kDescriptorSig);
  w.u32(crc);
  w.u32(compressedSize);
  w.u32(uncompressedSize);
}

bool DataDescriptor::read(const unsigned char *data, std::size_t size, std::size_t &consumed) {
  ByteReader r(data, size);
  // The signature is optional: a first word that is not the signature is taken as the CRC, so
  // `consumed` comes out as 16 bytes with it and 12 without.
  std::uint32_t first = r.u32();
  if (!r.ok()) return false;
  if (first == kDescriptorSig) {
    crc = r.u32();
  } else {
    crc = first;
  }
  compressedSize = r.u32();
  uncompressedSize = r.u32();
  if (!r.ok()) return false;
  consumed = r.pos();
  return true;
}

// Scans every offset of the tail for the end signature and keeps records whose comment fits in the
// tail and that do not lie inside an earlier record's comment. Example with a 100-byte tail:
// records at 10 and 78, both with empty comments, give [78, 10], since 78 ends the tail exactly; a
// record at 10 with a 68-byte comment hides one at 50, because 50 is below the covered end of 100.
std::vector<std::size_t> endRecordCandidates(const unsigned char *tail, std::size_t tailSize, bool directoryMustFit) {
  std::vector<std::size_t> uncovered;
  if (!tail || tailSize < kEndSize) return uncovered;
  std::size_t coveredUntil = 0;  // end of the furthest comment of the candidates so far
  long long exactEnd = -1;       // the first uncovered candidate whose comment reaches the end
  for (std::size_t i = 0; i + kEndSize <= tailSize; ++i) {
    if (getLe32(tail + i) != kEndSig) continue;
    const std::size_t commentLength = getLe16(tail + i + 20);
    if (commentLength > tailSize - i - kEndSize) continue;
    // Where the tail is the whole file, the directory must fit before the
    // record; all ones leave its size to the ZIP64 end record.
    const std::size_t directorySize = getLe32(tail + i + 12);
    // directorySize > i means the directory would have to start before the file's first byte.
    if (directoryMustFit && tailSize < kEndSearchSpan && directorySize != 0xFFFFFFFFu && directorySize > i) continue;
    // Checked before coveredUntil grows, so a record never counts as lying inside its own comment;
    // hidden records still extend the covered range.
    const bool inComment = i < coveredUntil;
    coveredUntil = std::max(coveredUntil, i + kEndSize + commentLength);
    if (inComment) continue;
    // Only the first record that ends the tail exactly is kept as the preferred one.
    if (exactEnd < 0 && i + kEndSize + commentLength == tailSize) exactEnd = static_cast<long long>(i);
    uncovered.push_back(i);
  }
  // A record that ends the file comes first; then backwards from the end.
  std::vector<std::size_t> out;
  if (exactEnd >= 0) out.push_back(static_cast<std::size_t>(exactEnd));
  for (auto it = uncovered.rbegin(); it != uncovered.rend(); ++it)
    if (static_cast<long long>(*it) != exactEnd) out.push_back(*it);
  return out;
}

long long findEndRecord(const unsigned char *tail, std::size_t tailSize) {
  // The offset is within the tail, not the file; -1 when no candidate exists.
  const std::vector<std::size_t> all = endRecordCandidates(tail, tailSize);
  return all.empty() ? -1 : static_cast<long long>(all.front());
}

bool Zip64EndRecord::read(const unsigned char *data, std::size_t size) {
  ByteReader r(data, size);
  if (r.u32() != kZip64EndSig) return false;
  // 64-bit values are two little-endian 32-bit halves, low half first; a failed half reads as 0
  // and latches the failure.
  auto u64 = [&r] {
    std::uint64_t lo = r.u32(), hi = r.u32();
    return (hi << 32) | lo;
  };
  recordSize = u64();
  r.skip(4);  // versions made by and needed
  diskNumber = r.u32();
  directoryDisk = r.u32();
  entriesOnDisk = u64();
  totalEntries = u64();
  directorySize = u64();
  directoryOffset = u64();
  return r.ok();
}

bool Zip64Locator::read(const unsigned char *data, std::size_t size) {
  ByteReader r(data, size);
  if (r.u32() != kZip64LocatorSig) return false;
  // The record is 20 bytes: signature, end disk, the 64-bit end offset, and the disk count.
  endDisk = r.u32();
  std::uint64_t lo = r.u32(), hi = r.u32();
  endOffset = (hi << 32) | lo;
  totalDisks = r.u32();
  return r.ok();
}

// Only the fields whose 32-bit value is all ones are read from the ZIP64 extra field, eight bytes
// each, in the order uncompressed size, compressed size, offset. If only the compressed size is
// all ones, it is the field's first eight bytes. On false, `out` holds the 32-bit values, and
// zip64 is set only when at least one field was replaced.
bool readEntry64(const CentralFields &h, const unsigned char *extra, std::size_t extraSize, Entry64 &out) {
  out.uncompressedSize = h.uncompressedSize;
  out.compressedSize = h.compressedSize;
  out.localHeaderOffset = h.localHeaderOffset;
  out.zip64 = false;
  const bool wantU = h.uncompressedSize == 0xFFFFFFFFu, wantC = h.compressedSize == 0xFFFFFFFFu,
             wantO = h.localHeaderOffset == 0xFFFFFFFFu;
  if (!wantU && !wantC && !wantO) return true;
  const unsigned char *data = nullptr;
  std::size_t len = 0;
  if (!findExtraField(extra, extraSize, kZip64ExtraTag, data, len)) return false;
  ByteReader f(data, len);
  auto next64 = [&f](std::uint64_t &v) {
    std::uint64_t lo = f.u32(), hi = f.u32();
    v = (hi << 32) | lo;
    return f.ok();
  };
  if (wantU && !next64(out.uncompressedSize)) return false;
  if (wantC && !next64(out.compressedSize)) return false;
  if (wantO && !next64(out.localHeaderOffset)) return false;
  out.zip64 = true;
  return true;
}

bool findExtraField(const unsigned char *extra, std::size_t extraSize, std::uint16_t tag, const unsigned char *&data,
                    std::size_t &size) {
  ByteReader r(extra, extraSize);
  // Walks tag/length pairs; the first field with the tag wins, and 1 to 3 trailing bytes are
  // ignored.
  while (r.remaining() >= 4) {
    const std::uint16_t id = r.u16();
    const std::uint16_t len = r.u16();
    // A length running past the end stops the walk, so no field after it can be found; `data` and
    // `size` are set only on success.
    if (r.remaining() < len) return false;
    if (id == tag) {
      data = extra + r.pos();
      size = len;
      return true;
    }
    r.skip(len);
  }
  return false;
}

namespace {
// The field's data is one version byte, a 32-bit block size, then one 32-bit compressed size per
// block.
constexpr std::size_t kBlockListHead = 1 + 4;  // version, block size
constexpr std::size_t kMaxExtraSize = 0xFFFF;
} // namespace

bool appendBlockList(const BlockList &list, std::vector<unsigned char> &extra) {
  const std::size_t dataSize = kBlockListHead + 4 * list.compressedSizes.size();
  // The whole extra block, tag and length included, must stay within 16 bits; with an empty
  // `extra` that allows at most 16,381 blocks (4 + 5 + 4×16,381 = 65,533).
  if (list.compressedSizes.size() > kMaxExtraSize || extra.size() + 4 + dataSize > kMaxExtraSize) return false;
  ByteWriter w(extra);
  w.u16(kBlockListTag);
  w.u16(static_cast<std::uint16_t>(dataSize));
  extra.push_back(kBlockListVersion);
  w.u32(list.blockSize);
  for (std::uint32_t size : list.compressedSizes) w.u32(size);
  return true;
}

bool readBlockList(const unsigned char *extra, std::size_t extraSize, std::uint64_t compressedSize,
                   std::uint64_t uncompressedSize, BlockList &out) {
  // Reset first, so a failing read leaves an empty list.
  out = BlockList{};
  const unsigned char *data = nullptr;
  std::size_t len = 0;
  if (!findExtraField(extra, extraSize, kBlockListTag, data, len)) return false;
  // At least one size must follow the head, so count ≥ 1 and count - 1 cannot wrap below.
  if (len < kBlockListHead + 4 || (len - kBlockListHead) % 4 != 0) return false;
  ByteReader r(data, len);
  if (r.u8() != kBlockListVersion) return false;
  const std::uint32_t blockSize = r.u32();
  const std::uint64_t count = (len - kBlockListHead) / 4;
  // At most 16,382 blocks of at most 4 GiB each: no product or sum below overflows.
  if (blockSize == 0 || (count - 1) * blockSize > uncompressedSize || uncompressedSize > count * blockSize)
    return false;
  std::vector<std::uint32_t> sizes(static_cast<std::size_t>(count));
  std::uint64_t total = 0;
  for (std::uint32_t &size : sizes) {
    size = r.u32();
    total += size;
  }
  // The sizes must add up exactly to the compressed size the caller passes.
  if (!r.ok() || total != compressedSize) return false;
  out.blockSize = blockSize;
  out.compressedSizes = std::move(sizes);
  return true;
}

namespace {

// Fills `out` from the end record at `endPos` (and its ZIP64 record); false
// with a reason when the two do not make a directory that fits the file.
LocateResult locateFrom(std::uint64_t fileSize, ReadAtFunc read, void *context, const unsigned char *record,
                        std::uint64_t endPos, DirectoryLocation &out) {
  // Starts from the 32-bit end record, where the directory ends at the record itself; a ZIP64
  // record found below overrides these values.
  out = DirectoryLocation{};
  out.end.read(record, kEndSize);
  out.endPos = endPos;
  out.diskNumber = out.end.diskNumber;
  out.directoryDisk = out.end.directoryDisk;
  out.totalEntries = out.end.totalEntries;
  out.directorySize = out.end.directorySize;
  out.directoryOffset = out.end.directoryOffset;
  out.directoryEnd = endPos;

  unsigned char loc[kZip64LocatorSize];
  Zip64Locator locator;
  // The ZIP64 locator sits immediately in front of the end record.
  if (endPos >= kZip64LocatorSize && read(context, endPos - kZip64LocatorSize, loc, sizeof loc) &&
      locator.read(loc, sizeof loc)) {
    // The ZIP64 end record ends where the locator starts; bytes in front of
    // the archive move it from its recorded offset, so both places are tried.
    const std::uint64_t locatorPos = endPos - kZip64LocatorSize;
    Zip64EndRecord z;
    std::uint64_t zPos = 0;
    bool found = false;
    // The second try is where a record of the minimum size would start, just before the locator;
    // ~0 stands for no such place and fails the position test below.
    const std::uint64_t tries[2] = {locator.endOffset, locatorPos >= kZip64EndSize ? locatorPos - kZip64EndSize : ~std::uint64_t(0)};
    for (std::uint64_t at : tries) {
      unsigned char zb[kZip64EndSize];
      if (at >= locatorPos || locatorPos - at < kZip64EndSize || !read(context, at, zb, sizeof zb) || !z.read(zb, sizeof zb))
        continue;
      // The record's size field counts the bytes after its first 12 (the signature and the field
      // itself), so the record and its extensible data must fill the gap up to the locator
      // exactly.
      if (z.recordSize < kZip64EndSize - 12 || z.recordSize + 12 != locatorPos - at) continue;
      zPos = at;
      found = true;
      break;
    }
    if (!found) return LocateResult::Zip64Damaged;
    out.zip64 = true;
    out.diskNumber = z.diskNumber;
    out.directoryDisk = z.directoryDisk;
    out.totalEntries = z.totalEntries;
    out.directorySize = z.directorySize;
    out.directoryOffset = z.directoryOffset;
    out.directoryEnd = zPos;
  }
  if (out.directorySize > out.directoryEnd || out.directoryEnd > fileSize) return LocateResult::DirectoryTooLarge;
  out.directoryStart = out.directoryEnd - out.directorySize;
  // The shift is where the directory actually starts minus where the record says it does. Example:
  // 100 bytes placed in front of the archive turn a recorded offset of 5,000 into a start of
  // 5,100, for a shift of 100.
  out.shift = static_cast<std::int64_t>(out.directoryStart) - static_cast<std::int64_t>(out.directoryOffset);
  return LocateResult::Found;
}

} // namespace

LocateResult locateDirectory(std::uint64_t fileSize, ReadAtFunc read, void *context, DirectoryLocation &out) {
  out = DirectoryLocation{};
  if (fileSize < kEndSize) return LocateResult::NotAnArchive;
  // Only the last kEndSearchSpan bytes, or the whole file when it is smaller, are searched; tail
  // offsets become file positions by adding fileSize - tailSize.
  const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndSearchSpan));
  std::vector<unsigned char> tail(tailSize);
  if (!read(context, fileSize - tailSize, tail.data(), tailSize)) return LocateResult::ReadError;
  const std::vector<std::size_t> candidates = endRecordCandidates(tail.data(), tailSize);
  if (candidates.empty()) return LocateResult::NotAnArchive;
  // The best candidate whose directory starts with a central header (or is
  // empty) wins; where none does, the best one stands, to be reported.
  LocateResult firstResult = LocateResult::NotAnArchive;
  DirectoryLocation first;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    DirectoryLocation loc;
    const LocateResult r =
        locateFrom(fileSize, read, context, tail.data() + candidates[k], fileSize - tailSize + candidates[k], loc);
    // The first candidate's outcome is kept so a failure can still be reported for the most likely
    // record.
    if (k == 0) {
      firstResult = r;
      first = loc;
    }
    if (r != LocateResult::Found) continue;
    unsigned char sig[4];
    // An empty directory with no entries needs no signature; any other directory must begin with a
    // central header signature.
    const bool plausible = (loc.directorySize == 0 && loc.totalEntries == 0) ||
                           (loc.directorySize >= 4 && read(context, loc.directoryStart, sig, 4) && getLe32(sig) == kCentralSig);
    if (plausible) {
      out = loc;
      return r;
    }
  }
  out = first;
  return firstResult;
}

std::uint32_t crc32Update(std::uint32_t crc, const void *data, std::size_t size) {
  auto *p = static_cast<const Bytef *>(data);
  uLong c = crc;
  while (size > 0) {
    // zlib's crc32 takes a uInt length, so the data is fed at most 1 GiB at a time; passing the
    // previous crc continues one checksum across calls.
    uInt chunk = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
    c = ::crc32(c, p, chunk);
    p += chunk;
    size -= chunk;
  }
  return static_cast<std::uint32_t>(c);
}

DosDateTime toDosDateTime(int year, int month, int day, int hour, int minute, int second) {
  DosDateTime d;
  // Values outside the DOS range of 1980 to 2107 are clamped to its first or last moment.
  if (year < 1980) { year = 1980; month = 1; day = 1; hour = 0; minute = 0; second = 0; }
  if (year > 2107) { year = 2107; month = 12; day = 31; hour = 23; minute = 59; second = 58; }
  d.date = std::uint16_t(((year - 1980) << 9) | (month << 5) | day);
  // Seconds are stored halved, so 10:30:45 becomes (10<<11)|(30<<5)|22 = 21462 and reads back as
  // 10:30:44.
  d.time = std::uint16_t((hour << 11) | (minute << 5) | (second / 2));
  return d;
}

DosDateTime dosDateTimeFromUnix(long long unixSeconds) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tmv{};
  // The DOS fields hold local time; if the conversion fails, the earliest DOS time is used.
  if (!localtime_r(&t, &tmv)) return toDosDateTime(1980, 1, 1, 0, 0, 0);
  return toDosDateTime(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
}

long long unixFromDosDateTime(std::uint16_t dosDate, std::uint16_t dosTime) {
  int day = dosDate & 0x1F, month = (dosDate >> 5) & 0x0F, year = 1980 + (dosDate >> 9);
  int second = (dosTime & 0x1F) * 2, minute = (dosTime >> 5) & 0x3F, hour = dosTime >> 11;
  // Returns -1 for fields no time can have. mktime also returns -1 on failure, so both cases read
  // as "no time".
  if (day < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) return -1;
  std::tm tmv{};
  tmv.tm_year = year - 1900;
  tmv.tm_mon = month - 1;
  tmv.tm_mday = day;
  tmv.tm_hour = hour;
  tmv.tm_min = minute;
  tmv.tm_sec = second;
  // -1 lets the system decide whether daylight saving time applies at that moment.
  tmv.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&tmv));
}

} // namespace qel::zipfmt
