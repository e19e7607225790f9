#pragma once

#include <mpi.h>

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <vector>

//! Fixed-size records of the checkpoint files, each with the one description of its fields
//! (fields()), from which the MPI data type, the stored size and the padding are derived (see
//! MPIIORecord below). A record's stored form is its fields in order without pad bytes; its
//! natural alignment gives the in-memory size, the stride of files that place one record per
//! block by that size. The fields lie at their natural offsets, which equal their packed ones.

//! A block known by its global ID (the files indexed by ID).
struct GlobalIDKey {
    std::int32_t globalID;
    static constexpr auto fields() { return std::make_tuple(&GlobalIDKey::globalID); }
};

//! A block known by its index triple and level (the per-process files).
struct BlockIndexKey {
    std::int32_t x1;
    std::int32_t x2;
    std::int32_t x3;
    std::int32_t level;
    static constexpr auto fields()
    {
        return std::make_tuple(&BlockIndexKey::x1, &BlockIndexKey::x2, &BlockIndexKey::x3, &BlockIndexKey::level);
    }
};

//! Grid parameters, one per checkpoint (stored 301 bytes).
struct CheckpointGridHeader {
    double trafoParams[33];
    double deltaX;
    std::int32_t blockNx1;
    std::int32_t blockNx2;
    std::int32_t blockNx3;
    std::int32_t nx1;
    std::int32_t nx2;
    std::int32_t nx3;
    std::uint8_t periodicX1;
    std::uint8_t periodicX2;
    std::uint8_t periodicX3;
    std::uint8_t active;
    std::uint8_t transformation;
    static constexpr auto fields()
    {
        using H = CheckpointGridHeader;
        return std::make_tuple(&H::trafoParams, &H::deltaX, &H::blockNx1, &H::blockNx2, &H::blockNx3, &H::nx1, &H::nx2,
                               &H::nx3, &H::periodicX1, &H::periodicX2, &H::periodicX3, &H::active, &H::transformation);
    }
};

//! One block of the grid (stored 53 bytes).
struct CheckpointBlockRecord {
    std::int32_t x1;
    std::int32_t x2;
    std::int32_t x3;
    std::int32_t bundle;
    std::int32_t rank;
    std::int32_t lrank;
    std::int32_t part;
    std::int32_t globalID;
    std::int32_t localID;
    std::int32_t level;
    std::int32_t interpolationFlagCF;
    std::int32_t interpolationFlagFC;
    std::int32_t counter;
    std::uint8_t active;
    static constexpr auto fields()
    {
        using R = CheckpointBlockRecord;
        return std::make_tuple(&R::x1, &R::x2, &R::x3, &R::bundle, &R::rank, &R::lrank, &R::part, &R::globalID,
                               &R::localID, &R::level, &R::interpolationFlagCF, &R::interpolationFlagFC, &R::counter,
                               &R::active);
    }
};

//! Shape of one stored array: distribution node counts (0 for auxiliary arrays) and four extents.
struct ArrayShapeRecord {
    std::int32_t NX1;
    std::int32_t NX2;
    std::int32_t NX3;
    std::int32_t nx[4];
    static constexpr auto fields()
    {
        return std::make_tuple(&ArrayShapeRecord::NX1, &ArrayShapeRecord::NX2, &ArrayShapeRecord::NX3,
                               &ArrayShapeRecord::nx);
    }
};

//! Kernel parameters of one block with its key: stored 26 bytes by global ID, 38 by index.
template <class Key>
struct KernelRecord {
    double collFactor;
    double deltaT;
    Key key;
    std::int32_t ghostLayerWidth;
    std::uint8_t compressible;
    std::uint8_t withForcing;
    static constexpr auto fields()
    {
        return std::make_tuple(&KernelRecord::collFactor, &KernelRecord::deltaT, &KernelRecord::key,
                               &KernelRecord::ghostLayerWidth, &KernelRecord::compressible, &KernelRecord::withForcing);
    }
};
using BlockKernelRecord    = KernelRecord<GlobalIDKey>;
using BlockKernelRecordXYZ = KernelRecord<BlockIndexKey>;

//! Node counts and element count of a block's node-code matrix.
struct BCMatrixShape {
    std::int32_t bcindexmatrixSize[3];
    std::int32_t bcindexmatrixCount;
    static constexpr auto fields()
    {
        return std::make_tuple(&BCMatrixShape::bcindexmatrixSize, &BCMatrixShape::bcindexmatrixCount);
    }
};

//! One boundary-condition entry (stored 193 bytes); all zero stands for an empty slot.
struct BoundaryConditionRecord {
    long long noslipBoundaryFlags;
    long long slipBoundaryFlags;
    long long velocityBoundaryFlags;
    long long densityBoundaryFlags;
    long long wallModelBoundaryFlags;
    float values[12];
    float q[26];
    std::uint8_t algorithmType;
    static constexpr auto fields()
    {
        using R = BoundaryConditionRecord;
        return std::make_tuple(&R::noslipBoundaryFlags, &R::slipBoundaryFlags, &R::velocityBoundaryFlags,
                               &R::densityBoundaryFlags, &R::wallModelBoundaryFlags, &R::values, &R::q,
                               &R::algorithmType);
    }
};

//! A block's key, entry count and index-container length of its boundary data.
template <class Key>
struct BCHeaderRecord {
    Key key;
    std::int32_t bcCount;
    std::int32_t indexContainerCount;
    static constexpr auto fields()
    {
        return std::make_tuple(&BCHeaderRecord::key, &BCHeaderRecord::bcCount, &BCHeaderRecord::indexContainerCount);
    }
};
using BlockBCHeader    = BCHeaderRecord<GlobalIDKey>;
using BlockBCHeaderXYZ = BCHeaderRecord<BlockIndexKey>;

//! Which of the six optional arrays of the data sets are saved.
struct ArrayPresenceFlags {
    std::uint8_t isPresent[6];
    static constexpr auto fields() { return std::make_tuple(&ArrayPresenceFlags::isPresent); }
};

//! The table entry of one process in the per-process "cpBC.bin".
struct ProcessBCEntry {
    std::int32_t blockCount;
    std::int32_t chunkCount;
    std::int32_t indexContainerCount;
    BCMatrixShape shape;
    static constexpr auto fields()
    {
        return std::make_tuple(&ProcessBCEntry::blockCount, &ProcessBCEntry::chunkCount,
                               &ProcessBCEntry::indexContainerCount, &ProcessBCEntry::shape);
    }
};

//! Boundary-condition records per chunk of the per-process "cpBC.bin".
const int bcChunkRecords = 1024;

//! What the field descriptions give.
namespace MPIIORecord
{
//! count values of one MPI type at offset
struct Run {
    std::size_t offset;
    int count;
    MPI_Datatype type;
    std::size_t bytes;
};

template <class F, class = void>
struct IsRecord : std::false_type {};
template <class F>
struct IsRecord<F, std::void_t<decltype(F::fields())>> : std::true_type {};

template <class F>
MPI_Datatype basicType()
{
    if constexpr (std::is_same_v<F, double>)
        return MPI_DOUBLE;
    else if constexpr (std::is_same_v<F, float>)
        return MPI_FLOAT;
    else if constexpr (std::is_same_v<F, long long>)
        return MPI_LONG_LONG_INT;
    else if constexpr (std::is_same_v<F, std::int32_t>)
        return MPI_INT;
    else {
        static_assert(std::is_same_v<F, std::uint8_t>, "field type without MPI type");
        return MPI_CHAR;
    }
}

template <class T>
void appendRuns(std::vector<Run> &runs, std::size_t base);

template <class T, class F>
void appendField(std::vector<Run> &runs, std::size_t base, F T::*member)
{
    static const T probe{};
    const std::size_t offset =
        base + (std::size_t)(reinterpret_cast<const char *>(&(probe.*member)) - reinterpret_cast<const char *>(&probe));
    if constexpr (IsRecord<F>::value)
        appendRuns<F>(runs, offset);
    else {
        using E         = std::remove_all_extents_t<F>;
        const int count = (int)(sizeof(F) / sizeof(E));
        const Run run{ offset, count, basicType<E>(), sizeof(F) };
        // a run of the same type right behind the last one joins it
        if (!runs.empty() && runs.back().type == run.type && runs.back().offset + runs.back().bytes == offset) {
            runs.back().count += count;
            runs.back().bytes += run.bytes;
        } else
            runs.push_back(run);
    }
}

template <class T>
void appendRuns(std::vector<Run> &runs, std::size_t base)
{
    std::apply([&](auto... members) { (appendField(runs, base, members), ...); }, T::fields());
}

//! the fields of T in order, runs of one type joined
template <class T>
const std::vector<Run> &runsOf()
{
    static const std::vector<Run> runs = [] {
        std::vector<Run> r;
        appendRuns<T>(r, 0);
        return r;
    }();
    return runs;
}

//! bytes of the fields of T
template <class T>
std::size_t storedSize()
{
    std::size_t bytes = 0;
    for (const Run &r : runsOf<T>()) bytes += r.bytes;
    return bytes;
}

//! Committed struct type of the runs with extent recordSize; with padTo > 0 a run of bytes
//! behind the fields up to padTo.
MPI_Datatype makeType(const std::vector<Run> &runs, std::size_t recordSize, std::size_t padTo);

//! Committed type of T: its fields (the stored size) or, padded, all of its in-memory size; the
//! extent is the in-memory size either way, so arrays of T move with one call.
template <class T>
MPI_Datatype typeOf(bool padded = false)
{
    return makeType(runsOf<T>(), sizeof(T), padded ? sizeof(T) : 0);
}

//! Zeroes the bytes of the records that no field covers, which a padded type writes.
void clearGaps(void *records, std::size_t count, std::size_t recordSize, const std::vector<Run> &runs);
template <class T>
void clearPadding(std::vector<T> &records)
{
    clearGaps(records.data(), records.size(), sizeof(T), runsOf<T>());
}

//! A committed type of T held for the lifetime of the object.
template <class T>
class Type
{
public:
    explicit Type(bool padded = false) : type(typeOf<T>(padded)) {}
    ~Type() { MPI_Type_free(&type); }
    Type(const Type &)            = delete;
    Type &operator=(const Type &) = delete;
    operator MPI_Datatype() const { return type; }

private:
    MPI_Datatype type;
};

//! The types of the records whose files know blocks by Key; padded: the kernel and
//! boundary-condition records with their padding, as files that place them by their in-memory
//! size hold them.
template <class Key>
struct Types {
    explicit Types(bool padded) : kernel(padded), bc(padded) {}
    Type<ArrayShapeRecord> shape;
    Type<KernelRecord<Key>> kernel;
    Type<Key> key;
    Type<BCMatrixShape> matrixShape;
    Type<BoundaryConditionRecord> bc;
    Type<BCHeaderRecord<Key>> bcHeader;
    Type<ArrayPresenceFlags> flags;
    Type<ProcessBCEntry> processEntry;
};
} // namespace MPIIORecord

static_assert(sizeof(CheckpointGridHeader) == 304 && offsetof(CheckpointGridHeader, blockNx1) == 272 &&
                  offsetof(CheckpointGridHeader, periodicX1) == 296,
              "grid header layout");
static_assert(sizeof(CheckpointBlockRecord) == 56 && offsetof(CheckpointBlockRecord, active) == 52,
              "block record layout");
static_assert(sizeof(ArrayShapeRecord) == 28, "shape record layout");
static_assert(sizeof(BlockKernelRecord) == 32 && offsetof(BlockKernelRecord, compressible) == 24,
              "kernel record layout");
static_assert(sizeof(BlockKernelRecordXYZ) == 40 && offsetof(BlockKernelRecordXYZ, compressible) == 36,
              "kernel record layout");
static_assert(sizeof(BCMatrixShape) == 16, "matrix shape layout");
static_assert(sizeof(BoundaryConditionRecord) == 200 && offsetof(BoundaryConditionRecord, values) == 40 &&
                  offsetof(BoundaryConditionRecord, q) == 88 && offsetof(BoundaryConditionRecord, algorithmType) == 192,
              "boundary-condition record layout");
static_assert(sizeof(BlockBCHeader) == 12 && sizeof(BlockBCHeaderXYZ) == 24, "block header layout");
static_assert(sizeof(ArrayPresenceFlags) == 6, "flags layout");
static_assert(sizeof(GlobalIDKey) == 4 && sizeof(BlockIndexKey) == 16, "block key layout");
static_assert(sizeof(ProcessBCEntry) == 28, "table entry layout");
