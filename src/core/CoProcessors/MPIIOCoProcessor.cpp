/*
 * Writes and restores the block layout of a grid as a binary checkpoint, and wraps each step
 * directory in a lock, a step stamp and checksums. A write goes through writeStepDirectory: the
 * caller's data goes into a temporary directory, then come the stamp, the grid keys and, last, the
 * checksums over them. A restart calls verifyStepDirectory before it reads data. Most methods are
 * collective over MPI_COMM_WORLD: the root does the small text files, local errors are collected
 * in a string and passed to agreeOnFailure on every process, and the root's names or texts are
 * broadcast. The root's job tag names the temporary entries and tells them from those of other
 * jobs.
 */
#include "CoProcessors/MPIIOCoProcessor.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "CoProcessors/MPIIOCheckpointTools.h"
#include "CoProcessors/MPIIODataStructures.h"
#include "CoProcessors/MPIIOFile.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Parallel/Communicator.h"
#include "Parallel/FailurePolicy.h"
#include "Utilities/DirectoryLock.h"
#include "Utilities/MemoryUtil.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbSystem.h"
#include "numerics/geometry3d/CoordinateTransformation3D.h"

namespace
{
// Each name begins with a slash because clearFilesIn appends it directly to the directory.
// verifyChecksumsIn takes names with or without the slash.
const char *const checkpointFiles[] = { "/cpBlocks.bin",
                                        "/cpDataSet.bin",
                                        "/cpArrays.bin",
                                        "/cpAverageDensityArray.bin",
                                        "/cpAverageVelocityArray.bin",
                                        "/cpAverageFluktuationsArray.bin",
                                        "/cpAverageTripleArray.bin",
                                        "/cpShearStressValArray.bin",
                                        "/cpRelaxationFactor.bin",
                                        "/cpBC.bin" };

// Rank in MPI_COMM_WORLD, the communicator that the broadcasts and gathers here use too.
int worldRank()
{
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    return rank;
}

// CRC-32 and byte count of a slice or, once combined, of a whole file. A length of -1 marks an
// unreadable one, and its crc means nothing then.
struct SliceChecksum {
    unsigned long long crc;
    long long length;
};

//! CRC-32 of this process's share of the file: the rank-th of size equal slices. A file that can't
//! be read gives length -1.
SliceChecksum sliceChecksum(const std::string &name, int rank, int size)
{
    // Opened at the end, so that tellg gives the file size.
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    if (!in) return { 0, -1 };
    const long long total = (long long)in.tellg();
    // The end of one rank's slice is the begin of the next one's, so the slices cover the file
    // without gap or overlap. With 10 bytes and 3 processes they are [0,3), [3,6) and [6,10): the
    // rounding moves the odd byte to a later slice.
    const long long begin = total * rank / size;
    const long long end   = total * (rank + 1) / size;
    in.seekg(begin);
    // At most 4 MiB are held at a time. An empty slice gives an empty buffer, and the loop below
    // doesn't run.
    std::vector<char> buffer((size_t)std::min<long long>(end - begin, 1 << 22));
    // With a null buffer crc32 returns its start value, which is also the CRC of an empty slice.
    uLong crc      = crc32(0L, Z_NULL, 0);
    long long left = end - begin;
    while (left > 0) {
        const std::streamsize n = (std::streamsize)std::min<long long>(left, (long long)buffer.size());
        // A file that shrinks or fails during the read counts as unreadable, not as a shorter
        // slice.
        if (!in.read(buffer.data(), n)) return { 0, -1 };
        crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.data()), (uInt)n);
        left -= n;
    }
    return { crc, end - begin };
}

//! Collective: the CRC-32 and size of the named files of dir (the same names on every process),
//! on the root (size -1: unreadable).
std::vector<SliceChecksum> fileChecksums(const std::string &dir, const std::vector<std::string> &names)
{
    int rank = 0, size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    const size_t count = names.size();
    // Two numbers per file, crc then length. The extra element keeps the buffer nonempty when
    // there are no names, and mine.size() is the stride between the processes in the gathered
    // array.
    std::vector<unsigned long long> mine(2 * count + 1);
    for (size_t f = 0; f < count; f++) {
        const SliceChecksum c = sliceChecksum(dir + "/" + names[f], rank, size);
        mine[2 * f]           = c.crc;
        // A length of -1 wraps to a huge unsigned value here and turns back into -1 by the cast on
        // the root.
        mine[2 * f + 1]       = (unsigned long long)c.length;
    }
    // MPI_Gather uses the receive buffer on rank 0 only, so the other processes leave it empty.
    std::vector<unsigned long long> all(rank == 0 ? mine.size() * size : 0);
    MPI_Gather(mine.data(), (int)mine.size(), MPI_UNSIGNED_LONG_LONG, all.data(), (int)mine.size(),
               MPI_UNSIGNED_LONG_LONG, 0, MPI_COMM_WORLD);
    std::vector<SliceChecksum> files(count, SliceChecksum{ 0, 0 });
    // The other processes get zeros of the right count. Callers may judge the result on the root
    // only.
    if (rank != 0) return files;
    for (size_t f = 0; f < count; f++) {
        uLong crc   = crc32(0L, Z_NULL, 0);
        long long n = 0;
        // One unreadable slice makes the whole file unreadable, whatever the other processes got.
        for (int p = 0; p < size && n >= 0; p++) {
            const long long length = (long long)all[(size_t)p * mine.size() + 2 * f + 1];
            if (length < 0) {
                n = -1;
                break;
            }
            // crc32_combine gives the CRC of two joined pieces from their CRCs and the length of
            // the second. The slices must therefore be joined in rank order, which is their order
            // in the file. For lengths 3, 3 and 4, n ends at 10.
            crc = crc32_combine(crc, (uLong)all[(size_t)p * mine.size() + 2 * f], (z_off_t)length);
            n += length;
        }
        files[f] = { crc, n };
    }
    return files;
}

//! Collective: the root's names on every process, one per line.
std::vector<std::string> broadcastNames(const std::vector<std::string> &names)
{
    std::string text;
    // The newline separates the names on the receiving side, so no name may contain one.
    for (const std::string &n : names) text += n + "\n";
    int length = (int)text.size();
    MPI_Bcast(&length, 1, MPI_INT, 0, MPI_COMM_WORLD);
    // Leaves the root's text as it is and makes room for it on the other processes, which may have
    // called with an empty list.
    text.resize((size_t)length);
    if (length > 0) MPI_Bcast(&text[0], length, MPI_CHAR, 0, MPI_COMM_WORLD);
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

//! Writes text into the file name, replacing it; throws naming it on failure.
void writeTextFile(const std::string &name, const std::string &text)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffered text, so the test behind it also catches an error that shows
    // only then, such as a full disk.
    out.close();
    if (!out) throw UbException(UB_EXARGS, "couldn't write file " + name);
}

//! The entry of a file in the checksum file.
struct ChecksumEntry {
    // File name without a directory; readChecksumFile refuses one with a slash.
    std::string name;
    unsigned long long crc;
    long long length;
};

//! The entries of the checksum file name; throws naming it when it is absent or malformed.
std::vector<ChecksumEntry> readChecksumFile(const std::string &name)
{
    std::ifstream in(name);
    if (!in) throw UbException(UB_EXARGS, "couldn't open file " + name + ": the checkpoint has no checksums");
    std::vector<ChecksumEntry> entries;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string crcText, file, rest;
        long long length = -1;
        // A line holds crc, length and name, as in "0a1b2c3d 42 cpBC.bin". The fields end at white
        // space, so a name with a blank leaves a rest and is refused, as is an empty line.
        // Refusing slashes, "." and ".." keeps each entry a plain name inside the checkpoint
        // directory.
        if (!(fields >> crcText >> length >> file) || (fields >> rest) || length < 0 ||
            file.find('/') != std::string::npos || file == "." || file == "..")
            throw UbException(UB_EXARGS, "file " + name + " holds the malformed line \"" + line + "\"");
        char *end                    = nullptr;
        const unsigned long long crc = std::strtoull(crcText.c_str(), &end, 16);
        // strtoull stops at the first character that is no hex digit, so the whole field was a
        // number only if end reached the terminator.
        if (crcText.empty() || *end != '\0')
            throw UbException(UB_EXARGS, "file " + name + " holds the malformed line \"" + line + "\"");
        entries.push_back({ file, crc, length });
    }
    return entries;
}
} // namespace

// Holds the step number as text. Unlike the names in checkpointFiles, these three have no leading
// slash.
const char *const MPIIOCoProcessor::stepStampFile = "cpStep.txt";
// Lists the other files of its directory and so can't list itself.
const char *const MPIIOCoProcessor::checksumsFile = "cpChecksums.txt";
// Present in a step directory only if setGridKeys was given a nonempty text before the write.
const char *const MPIIOCoProcessor::gridKeysFile  = "cpGrid.cfg";

namespace
{
//! byte offset of the block records behind the count and the header
const MPI_Offset blockRecordsOffset = 4 + static_cast<MPI_Offset>(sizeof(CheckpointGridHeader));
} // namespace

// Collective: every process must construct the object, since the lock result is agreed on and the
// job tag is broadcast here.
MPIIOCoProcessor::MPIIOCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, const std::string &cpPath,
                                   SPtr<Communicator> communicator, const std::string &name)
    : CoProcessor(g, s), path(cpPath), comm(communicator), className(name)
{
    UbSystem::makeDirectory(path + "/mpi_io_cp", 3);
    std::string error;
    // One lock per job is enough, so only the root takes it. The other processes learn of a
    // failure through agreeOnFailure instead of waiting in the broadcast below for a root that has
    // thrown.
    if (comm->isRoot()) MPIIOFile::runLocal(error, [&] { lock = DirectoryLock::forThisProcess(path); });
    Parallel::agreeOnFailure(*comm, error);
    {
        // Each process has a tag of its own, but the temporary directory needs one name on them
        // all, so the root's tag replaces the others. Its length goes first because the tags can
        // differ in length.
        std::string tag = DirectoryLock::processTag();
        int length      = static_cast<int>(tag.size());
        MPI_Bcast(&length, 1, MPI_INT, 0, MPI_COMM_WORLD);
        tag.resize(static_cast<size_t>(length));
        MPI_Bcast(&tag[0], length, MPI_CHAR, 0, MPI_COMM_WORLD);
        jobTag = tag;
    }

    // The two MPI types belong to this object until the destructor frees them.
    gridParamType = MPIIORecord::typeOf<CheckpointGridHeader>();
    block3dType   = MPIIORecord::typeOf<CheckpointBlockRecord>();
}

MPIIOCoProcessor::~MPIIOCoProcessor()
{
    // Freeing a type is an MPI call, so the object must be destroyed before MPI_Finalize.
    MPI_Type_free(&gridParamType);
    MPI_Type_free(&block3dType);
}

// Switches the block records to the size of the struct in memory. The file offsets and the size
// check depend on blockRecordBytes, so call it on every process before any block file is written
// or read, and use the same setting for both.
void MPIIOCoProcessor::useAlignedBlockRecords()
{
    // The handle is about to be overwritten; without this the first type could no longer be freed.
    MPI_Type_free(&block3dType);
    block3dType      = MPIIORecord::typeOf<CheckpointBlockRecord>(true);
    blockRecordBytes = sizeof(CheckpointBlockRecord);
}

std::string MPIIOCoProcessor::getStepDirectory(int step) const
{
    // Step 100 gives "<path>/mpi_io_cp/mpi_io_cp_100".
    return path + "/mpi_io_cp/mpi_io_cp_" + UbSystem::toString(step);
}

// The titles end with "rank = ", and the world rank is appended to them. Only the root logs, so
// the memory is that of the root process alone.
void MPIIOCoProcessor::logPhase(const std::string &title) const
{
    if (!comm->isRoot()) return;
    UBLOG(logINFO, title << worldRank());
    // 1073741824 is 1024 * 1024 * 1024, the bytes of one GB as it is counted here.
    UBLOG(logINFO, "Physical Memory currently used by current process: "
                       << Utilities::getPhysMemUsedByMe() / 1073741824.0 << " GB");
}

// These step versions work on the final step directory itself, without the temporary directory or
// the checksums of writeStepDirectory. The ...In versions take any directory, such as the
// temporary one.
void MPIIOCoProcessor::writeBlocks(int step) { writeBlocksIn(getStepDirectory(step)); }

void MPIIOCoProcessor::readBlocks(int step) { readBlocksIn(getStepDirectory(step)); }

void MPIIOCoProcessor::clearAllFiles(int step) { clearAllFilesIn(getStepDirectory(step)); }

void MPIIOCoProcessor::clearAllFilesIn(const std::string &dir)
{
    clearFilesIn(dir, std::vector<std::string>(std::begin(checkpointFiles), std::end(checkpointFiles)));
}

// Creates missing files and cuts existing ones to zero bytes. The names need their leading slash.
// Collective, and each process must pass the same names in the same order.
void MPIIOCoProcessor::clearFilesIn(const std::string &dir, const std::vector<std::string> &names)
{
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        if (!UbSystem::makeDirectory(dir, 3)) throw UbException(UB_EXARGS, "couldn't create directory " + dir);
    });
    // Agreed on before the first file is opened, so that no process goes on to the files while
    // another has no directory.
    Parallel::agreeOnFailure(*comm, error);
    for (const std::string &name : names) {
        MPIIOFile file(dir + name, MPI_MODE_CREATE | MPI_MODE_WRONLY);
        file.setSize(0);
        file.close();
    }
}

std::vector<std::string> MPIIOCoProcessor::migrationFiles()
{
    return std::vector<std::string>(std::begin(checkpointFiles), std::end(checkpointFiles));
}

// Collective. Must run after the last write into dir: a file changed or added later would differ
// from the list or be absent from it. The root alone lists the directory, every process reads its
// slice of each file, and the root writes the result.
void MPIIOCoProcessor::writeChecksumsIn(const std::string &dir)
{
    const double start = MPI_Wtime();
    std::vector<std::string> names;
    std::string error;
    if (comm->isRoot())
        MPIIOFile::runLocal(error, [&] {
            for (const auto &entry : std::filesystem::directory_iterator(dir)) {
                const std::string name = entry.path().filename().string();
                // A checksum file left from an earlier write is about to be replaced, so its own
                // checksum would be wrong at once.
                if (entry.is_regular_file() && name != checksumsFile) names.push_back(name);
            }
            // The directory order is unspecified; sorting gives the same text for the same files.
            std::sort(names.begin(), names.end());
        });
    Parallel::agreeOnFailure(*comm, error);
    names                                  = broadcastNames(names);
    const std::vector<SliceChecksum> files = fileChecksums(dir, names);
    if (comm->isRoot()) {
        MPIIOFile::runLocal(error, [&] {
            std::ostringstream text;
            for (size_t f = 0; f < names.size(); f++) {
                // Thrown before writeTextFile, so an unreadable file leads to no new checksum
                // file.
                if (files[f].length < 0) throw UbException(UB_EXARGS, "couldn't read file " + dir + "/" + names[f]);
                char crc[16];
                // A CRC-32 has at most eight hex digits, padded with zeros: 0x1a2b becomes
                // "00001a2b". With the terminator that is 9 of the 16 characters.
                std::snprintf(crc, sizeof(crc), "%08llx", files[f].crc);
                text << crc << " " << files[f].length << " " << names[f] << "\n";
            }
            writeTextFile(dir + "/" + checksumsFile, text.str());
        });
        UBLOG(logINFO, "MPIIOCoProcessor::writeChecksums time: " << MPI_Wtime() - start << " s");
    }
    Parallel::agreeOnFailure(*comm, error);
}

// Collective. The required files must exist and be listed, and each listed file must exist and
// match, whether it is required or not.
void MPIIOCoProcessor::verifyChecksumsIn(const std::string &dir, const std::vector<std::string> &required)
{
    const double start     = MPI_Wtime();
    const std::string name = dir + "/" + checksumsFile;
    std::vector<ChecksumEntry> entries;
    std::vector<std::string> names;
    std::string error;
    if (comm->isRoot())
        MPIIOFile::runLocal(error, [&] {
            // Tested before the checksum file is opened, so that a missing data file is reported
            // by its own name.
            for (const std::string &r : required) {
                const std::string file = dir + (!r.empty() && r[0] == '/' ? "" : "/") + r;
                if (!std::ifstream(file)) throw UbException(UB_EXARGS, "couldn't open file " + file);
            }
            entries = readChecksumFile(name);
            for (const ChecksumEntry &e : entries) names.push_back(e.name);
            for (std::string r : required) {
                // The checksum file holds bare names, so the slash has to go before the
                // comparison.
                if (!r.empty() && r[0] == '/') r.erase(0, 1);
                if (std::find(names.begin(), names.end(), r) == names.end())
                    throw UbException(UB_EXARGS, "file " + name + " holds no checksum of " + r);
            }
            const std::string stamp = dir + "/" + stepStampFile;
            // The stamp is optional, but one that exists must be covered by a checksum, because
            // verifyStepDirectory relies on its content.
            if (std::filesystem::exists(stamp) && std::find(names.begin(), names.end(), stepStampFile) == names.end())
                throw UbException(UB_EXARGS, "file " + name + " holds no checksum of " + stepStampFile);
        });
    Parallel::agreeOnFailure(*comm, error);
    names                                  = broadcastNames(names);
    const std::vector<SliceChecksum> files = fileChecksums(dir, names);
    if (comm->isRoot()) {
        MPIIOFile::runLocal(error, [&] {
            // names was built from entries in order, and the broadcast and fileChecksums keep that
            // order, so the same index means the same file in both.
            for (size_t f = 0; f < entries.size(); f++) {
                const std::string file = dir + "/" + entries[f].name;
                if (files[f].length < 0)
                    throw UbException(UB_EXARGS, "couldn't open file " + file + " listed in " + name);
                if (entries[f].crc != files[f].crc || entries[f].length != files[f].length)
                    throw UbException(UB_EXARGS, "file " + file + " doesn't match its checksum in " + name +
                                                     ": the checkpoint is damaged");
            }
        });
        UBLOG(logINFO, "MPIIOCoProcessor::verifyChecksums time: " << MPI_Wtime() - start << " s");
    }
    Parallel::agreeOnFailure(*comm, error);
}

// Collective. The checksums come first, so that the stamp is read only after its content was
// confirmed. They can't reveal a renamed directory, since they hold no directory or step; the
// stamp does that.
void MPIIOCoProcessor::verifyStepDirectory(int step, const std::vector<std::string> &required)
{
    const std::string dir = getStepDirectory(step);
    verifyChecksumsIn(dir, required);
    std::string error;
    if (comm->isRoot())
        MPIIOFile::runLocal(error, [&] {
            const std::string name = dir + "/" + stepStampFile;
            std::ifstream in(name);
            if (!in) {
                // Without a stamp only the step check is dropped; the checksums were verified
                // above.
                UBLOG(logWARNING, "the checkpoint " << dir << " has no file " << stepStampFile
                                                    << " (written by an older build): its step isn't checked");
                return;
            }
            long long stored = -1;
            std::string rest;
            // The stamp must hold one number and nothing else but white space.
            if (!(in >> stored) || (in >> rest)) throw UbException(UB_EXARGS, "file " + name + " holds no step");
            // If the directory of step 100 was copied to the name of step 200, stored is 100 and
            // step is 200, and the restart stops here.
            if (stored != step)
                throw UbException(UB_EXARGS, "file " + name + " holds step " + std::to_string(stored) + ", not " +
                                                 std::to_string(step) +
                                                 ": the directory belongs to another step (renamed or copied?)");
        });
    Parallel::agreeOnFailure(*comm, error);
}

// Collective. write gets the temporary directory and must put its files there, not into
// getStepDirectory(step). nameStep decides whether the step is also recorded in the step file of
// mpi_io_cp.
void MPIIOCoProcessor::writeStepDirectory(int step, const std::function<void(const std::string &)> &write,
                                          bool nameStep)
{
    // Done by one process only, so that the processes don't rename or delete the same entries at
    // once.
    if (comm->isRoot()) removeLeftovers();
    const auto fill = [&](const std::string &tmpDir) {
        // The order matters: data, stamp and grid keys have to be in place before writeChecksumsIn
        // lists the directory, or they would get no checksum.
        write(tmpDir);
        std::string error;
        if (comm->isRoot())
            MPIIOFile::runLocal(error, [&] {
                writeTextFile(tmpDir + "/" + stepStampFile, std::to_string(step) + "\n");
                if (!gridKeys.empty()) writeTextFile(tmpDir + "/" + gridKeysFile, gridKeys);
            });
        Parallel::agreeOnFailure(*comm, error);
        writeChecksumsIn(tmpDir);
    };
    MPIIOCheckpoint::writeThroughTemporary(comm->isRoot(), getStepDirectory(step), ".tmp-" + jobTag, fill);
    // Named only after the directory was written. If an exception leaves the call above, the step
    // file isn't touched.
    if (nameStep) MPIIOCheckpoint::writeStepFile(comm->isRoot(), path + "/mpi_io_cp", step, ".tmp-" + jobTag);
}

// The text is kept for the following writeStepDirectory calls. Only the root writes it, so it
// matters there alone; an empty text writes no file.
void MPIIOCoProcessor::setGridKeys(const std::string &text) { gridKeys = text; }

// Collective; returns the root's text on every process. olderFile is a fallback for a step
// directory without the keys file, and an empty name means that there is none.
std::string MPIIOCoProcessor::readGridKeys(int step, const std::string &olderFile)
{
    std::string text, error;
    if (comm->isRoot())
        MPIIOFile::runLocal(error, [&] {
            const std::string name = getStepDirectory(step) + "/" + gridKeysFile;
            std::string source     = name;
            if (!std::filesystem::exists(name)) {
                if (olderFile.empty() || !std::filesystem::exists(olderFile))
                    throw UbException(UB_EXARGS, "couldn't open file " + name +
                                                     (olderFile.empty() ? std::string() : " nor " + olderFile) +
                                                     ": the grid keys of the checkpoint are unknown");
                UBLOG(logWARNING, "the checkpoint of step " << step << " holds no " << gridKeysFile
                                                            << " (written by an older build): the keys of " << olderFile
                                                            << ", written by the last fresh start, are checked");
                source = olderFile;
            }
            std::ifstream in(source, std::ios::binary);
            std::ostringstream contents;
            contents << in.rdbuf();
            // Streaming from rdbuf leaves the state of in alone, so this catches a file that
            // couldn't be opened: the failed open sets failbit, but not eofbit. An empty file
            // passes and gives an empty text.
            if (!in.good() && !in.eof()) throw UbException(UB_EXARGS, "couldn't read file " + source);
            text = contents.str();
        });
    Parallel::agreeOnFailure(*comm, error);
    // The other processes don't know the size of the text, so it is sent first. An empty text
    // needs no second broadcast.
    int length = (int)text.size();
    MPI_Bcast(&length, 1, MPI_INT, 0, MPI_COMM_WORLD);
    text.resize((size_t)length);
    if (length > 0) MPI_Bcast(&text[0], length, MPI_CHAR, 0, MPI_COMM_WORLD);
    return text;
}

// Clears temporary entries that no running job owns and puts back a step directory that was only
// moved aside. Listing, renaming and deleting report through error codes, so a failure of these
// doesn't stop the new checkpoint.
void MPIIOCoProcessor::removeLeftovers() const
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(path + "/mpi_io_cp", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t tmp  = name.find(".tmp");
        if (tmp == std::string::npos) continue;
        // "<name>.tmp" of an older job, or "<name>.tmp-<host>-<pid>"
        std::string owner = name.substr(tmp + 4);
        if (!owner.empty() && owner[0] == '-') owner.erase(0, 1);
        // An entry of this job is left to the code that writes it.
        if (owner == jobTag) continue;
        // The last dash is the separator, since a host name may hold dashes itself: "node-7-4711"
        // splits into host "node-7" and process 4711.
        const std::size_t dash = owner.rfind('-');
        if (!owner.empty() && dash != std::string::npos) {
            char *endOfPid = nullptr;
            const long pid = std::strtol(owner.c_str() + dash + 1, &endOfPid, 10);
            // An entry stays when its owner may still be running. An owner whose last part isn't a
            // number can't be asked about, so its entry is treated as a leftover.
            if (*endOfPid == '\0' && DirectoryLock::mayBeAlive(owner.substr(0, dash), pid)) continue;
        }
        // a step directory that a killed job had moved away to replace it is back in place
        const std::string base  = name.substr(0, tmp);
        // Takes the four characters of ".old" off: "mpi_io_cp_100.old.tmp-node1-4711" has the base
        // "mpi_io_cp_100.old" and belongs back at "mpi_io_cp_100". The size test keeps the
        // unsigned subtraction from wrapping for a shorter base.
        const fs::path replaced = it->path().parent_path() / base.substr(0, base.size() >= 4 ? base.size() - 4 : 0);
        std::error_code removeError;
        // Moved back only if nothing has the final name. If a directory is there, the replacement
        // was completed and the old one can go.
        if (base.size() > 4 && base.compare(base.size() - 4, 4, ".old") == 0 && !fs::exists(replaced)) {
            fs::rename(it->path(), replaced, removeError);
            if (!removeError) {
                UBLOG(logWARNING, "moved " << it->path().string() << " of a killed job back to " << replaced.string());
                continue;
            }
        }
        fs::remove_all(it->path(), removeError);
        UBLOG(logINFO, "removed the leftover " << it->path().string());
    }
}

// Collective. Each process collects the header and the records, but only the root writes them. The
// file size is set on every process from its own record count, so the grids must hold the same
// number of blocks everywhere.
void MPIIOCoProcessor::writeBlocksIn(const std::string &dir)
{
    logPhase(className + "::writeBlocks start collect data rank = ");

    std::vector<CheckpointBlockRecord> records;
    CheckpointGridHeader header{};
    std::string error;
    // The collection runs before any file is opened, so a grid that can't be saved creates no
    // block file.
    MPIIOFile::runLocal(error, [&] {
        const int minLevel = grid->getCoarsestInitializedLevel();
        const int maxLevel = grid->getFinestInitializedLevel();
        std::vector<SPtr<Block3D>> blocks;
        // A negative coarsest level ends the loop at once; the file then holds the count 0 and the
        // header.
        for (int level = minLevel; level >= 0 && level <= maxLevel; level++) grid->getBlocks(level, blocks);

        SPtr<CoordinateTransformation3D> trafo = grid->getCoordinateTransformator();
        if (!trafo) throw UbException(UB_EXARGS, "the grid has no coordinate transformation");
        // The position in this list is the position in the file: 9 values for origin, spacing and
        // angles, then 12 for the way to the new coordinates and 12 for the way back. readBlocksIn
        // has the same order in targets; change both together.
        const double values[33] = { trafo->originX1,
                                    trafo->originX2,
                                    trafo->originX3,
                                    trafo->dx1,
                                    trafo->dx2,
                                    trafo->dx3,
                                    trafo->alpha,
                                    trafo->beta,
                                    trafo->gamma,
                                    trafo->toX1factorX1,
                                    trafo->toX1factorX2,
                                    trafo->toX1factorX3,
                                    trafo->toX1delta,
                                    trafo->toX2factorX1,
                                    trafo->toX2factorX2,
                                    trafo->toX2factorX3,
                                    trafo->toX2delta,
                                    trafo->toX3factorX1,
                                    trafo->toX3factorX2,
                                    trafo->toX3factorX3,
                                    trafo->toX3delta,
                                    trafo->fromX1factorX1,
                                    trafo->fromX1factorX2,
                                    trafo->fromX1factorX3,
                                    trafo->fromX1delta,
                                    trafo->fromX2factorX1,
                                    trafo->fromX2factorX2,
                                    trafo->fromX2factorX3,
                                    trafo->fromX2delta,
                                    trafo->fromX3factorX1,
                                    trafo->fromX3factorX2,
                                    trafo->fromX3factorX3,
                                    trafo->fromX3delta };
        for (int i = 0; i < 33; i++) header.trafoParams[i] = values[i];
        header.active             = trafo->active ? 1 : 0;
        header.transformation     = trafo->transformation ? 1 : 0;
        // The spacing of level 0 alone is stored.
        header.deltaX             = grid->getDeltaX(0);
        const UbTupleInt3 blockNX = grid->getBlockNX();
        header.blockNx1           = val<1>(blockNX);
        header.blockNx2           = val<2>(blockNX);
        header.blockNx3           = val<3>(blockNX);
        header.nx1                = grid->getNX1();
        header.nx2                = grid->getNX2();
        header.nx3                = grid->getNX3();
        header.periodicX1         = grid->isPeriodicX1() ? 1 : 0;
        header.periodicX2         = grid->isPeriodicX2() ? 1 : 0;
        header.periodicX3         = grid->isPeriodicX3() ? 1 : 0;

        records.resize(blocks.size());
        for (size_t i = 0; i < blocks.size(); i++) {
            const Block3D &b         = *blocks[i];
            CheckpointBlockRecord &r = records[i];
            // Zeroes the members first, so that none is written with an undefined value.
            r                        = CheckpointBlockRecord{};
            r.x1                     = b.getX1();
            r.x2                     = b.getX2();
            r.x3                     = b.getX3();
            r.bundle                 = b.getBundle();
            r.rank                   = b.getRank();
            r.lrank                  = b.getLocalRank();
            r.part                   = b.getPart();
            r.globalID               = b.getGlobalID();
            r.localID                = b.getLocalID();
            r.level                  = b.getLevel();
            r.interpolationFlagCF    = b.getCollectionOfInterpolationFlagCF();
            r.interpolationFlagFC    = b.getCollectionOfInterpolationFlagFC();
            // Taken from the class, not from the block, so it is the same number in each record.
            r.counter                = Block3D::counter;
            r.active                 = b.isActive() ? 1 : 0;
        }
    });
    Parallel::agreeOnFailure(*comm, error);

    logPhase(className + "::writeBlocks start MPI IO rank = ");
    MPIIOFile::runLocal(error, [&] {
        if (!UbSystem::makeDirectory(dir, 3)) throw UbException(UB_EXARGS, "couldn't create directory " + dir);
    });
    Parallel::agreeOnFailure(*comm, error);

    // Set and used on the root only.
    double start = 0.0;
    MPIIOFile file(dir + "/cpBlocks.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
    if (comm->isRoot()) {
        start                 = MPI_Wtime();
        const int blocksCount = static_cast<int>(records.size());
        // Layout: the count as a 4-byte int at offset 0, the header at 4, the records from
        // blockRecordsOffset on.
        file.writeAt(0, &blocksCount, 1, MPI_INT);
        file.writeAt(4, &header, 1, gridParamType);
        // Records of the full struct size take its padding bytes into the file, so these are
        // cleared first; otherwise equal grids could give different files and checksums.
        if (blockRecordBytes == sizeof(CheckpointBlockRecord)) MPIIORecord::clearPadding(records);
        file.writeAt(blockRecordsOffset, records.data(), blocksCount, block3dType);
    }
    // the gap behind the header belongs to the file also when there is no block record
    file.setSize(blockRecordsOffset + blockRecordBytes * static_cast<MPI_Offset>(records.size()));
    file.sync();
    file.close();
    if (comm->isRoot()) UBLOG(logINFO, className << "::writeBlocks time: " << MPI_Wtime() - start << " s");
}

// Collective. Replaces the blocks, the transformation and the sizes of the grid by those in the
// file. Each process reads the count and the header, while the root reads the records and
// broadcasts them.
void MPIIOCoProcessor::readBlocksIn(const std::string &dir)
{
    logPhase(className + "::readBlocks start MPI IO rank = ");
    const double start = MPI_Wtime();

    MPIIOFile file(dir + "/cpBlocks.bin", MPI_MODE_RDONLY);
    const MPI_Offset fileSize = file.getSize();
    int blocksCount           = 0;
    CheckpointGridHeader header{};
    file.readAt(0, &blocksCount, 1, MPI_INT);
    file.readAt(4, &header, 1, gridParamType);
    if (!file.failed() &&
        (blocksCount < 0 || fileSize != blockRecordsOffset + blockRecordBytes * static_cast<MPI_Offset>(blocksCount)))
        file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) + " bytes doesn't hold " +
                  std::to_string(blocksCount) + " block records");
    // A block size of zero passes; only negative ones are refused.
    if (!file.failed() && (header.blockNx1 < 0 || header.blockNx2 < 0 || header.blockNx3 < 0))
        file.fail("file " + file.getFileName() + " holds no valid block size");

    std::vector<CheckpointBlockRecord> records;
    // Needed on every process, since the broadcast below writes into it.
    if (!file.failed()) records.resize(static_cast<size_t>(blocksCount));
    if (comm->isRoot()) {
        file.readAt(blockRecordsOffset, records.data(), blocksCount, block3dType);
        // The global IDs seen so far. insert reports false in second for one that is there
        // already, so two blocks with the same ID are refused.
        std::set<int> ids;
        for (const CheckpointBlockRecord &r : records) {
            // After a failed read the records hold no usable values, so they aren't checked.
            if (file.failed()) break;
            if (r.level < 0 || r.level > Grid3D::MAXLEVEL || r.globalID < 0 || !ids.insert(r.globalID).second)
                file.fail("file " + file.getFileName() + " holds a block of level " + std::to_string(r.level) +
                          " and ID " + std::to_string(r.globalID));
        }
    }
    // The broadcast needs blocksCount records on every process, but records stays empty after a
    // failure noted above. Such a failure must therefore end the read at this close.
    file.close();
    MPI_Bcast(records.data(), blocksCount, block3dType, comm->getRoot(), MPI_COMM_WORLD);

    if (comm->isRoot()) {
        UBLOG(logINFO, className << "::readBlocks time: " << MPI_Wtime() - start << " s");
    }
    logPhase(className + "::readBlocks start of restore of data, rank = ");

    std::string error;
    MPIIOFile::runLocal(error, [&] {
        // The grid is changed only from here on, once the file was checked and the records were
        // broadcast. The old blocks go first, so that they don't mix with the restored ones.
        grid->deleteBlocks();

        SPtr<CoordinateTransformation3D> trafo = std::make_shared<CoordinateTransformation3D>();
        // Same order as values in writeBlocksIn; each pointer receives the number stored at its
        // index.
        double *const targets[33]              = { &trafo->originX1,
                                                   &trafo->originX2,
                                                   &trafo->originX3,
                                                   &trafo->dx1,
                                                   &trafo->dx2,
                                                   &trafo->dx3,
                                                   &trafo->alpha,
                                                   &trafo->beta,
                                                   &trafo->gamma,
                                                   &trafo->toX1factorX1,
                                                   &trafo->toX1factorX2,
                                                   &trafo->toX1factorX3,
                                                   &trafo->toX1delta,
                                                   &trafo->toX2factorX1,
                                                   &trafo->toX2factorX2,
                                                   &trafo->toX2factorX3,
                                                   &trafo->toX2delta,
                                                   &trafo->toX3factorX1,
                                                   &trafo->toX3factorX2,
                                                   &trafo->toX3factorX3,
                                                   &trafo->toX3delta,
                                                   &trafo->fromX1factorX1,
                                                   &trafo->fromX1factorX2,
                                                   &trafo->fromX1factorX3,
                                                   &trafo->fromX1delta,
                                                   &trafo->fromX2factorX1,
                                                   &trafo->fromX2factorX2,
                                                   &trafo->fromX2factorX3,
                                                   &trafo->fromX2delta,
                                                   &trafo->fromX3factorX1,
                                                   &trafo->fromX3factorX2,
                                                   &trafo->fromX3factorX3,
                                                   &trafo->fromX3delta };
        for (int i = 0; i < 33; i++) *targets[i] = header.trafoParams[i];
        // The stored members are assigned directly, including both directions of the
        // transformation, so nothing is recomputed from the angles and rounded differently.
        trafo->active         = header.active != 0;
        trafo->transformation = header.transformation != 0;
        grid->setCoordinateTransformator(trafo);

        grid->setDeltaX(header.deltaX);
        grid->setBlockNX(header.blockNx1, header.blockNx2, header.blockNx3);
        grid->setNX1(header.nx1);
        grid->setNX2(header.nx2);
        grid->setNX3(header.nx3);
        grid->setPeriodicX1(header.periodicX1 != 0);
        grid->setPeriodicX2(header.periodicX2 != 0);
        grid->setPeriodicX3(header.periodicX3 != 0);

        for (const CheckpointBlockRecord &r : records) {
            // The block gets its stored IDs, ranks and flags before it is handed to the grid, so
            // the grid doesn't receive a half-restored block.
            SPtr<Block3D> block = std::make_shared<Block3D>(r.x1, r.x2, r.x3, r.level);
            block->setActive(r.active != 0);
            block->setBundle(r.bundle);
            block->setRank(r.rank);
            block->setLocalRank(r.lrank);
            block->setGlobalID(r.globalID);
            block->setLocalID(r.localID);
            block->setPart(r.part);
            block->setLevel(r.level);
            block->setCollectionOfInterpolationFlagCF(r.interpolationFlagCF);
            block->setCollectionOfInterpolationFlagFC(r.interpolationFlagFC);
            grid->addBlock(block);
        }
    });
    // Each process restores its own grid, so an error on one of them has to be shared before the
    // restart goes on.
    Parallel::agreeOnFailure(*comm, error);

    logPhase(className + "::readBlocks end of restore of data, rank = ");
}
