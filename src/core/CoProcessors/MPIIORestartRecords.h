#pragma once

#include <cstddef>
#include <cstdint>

#include "CoProcessors/MPIIODataStructures.h"

//! Records of the per-process checkpoint files, where a block is known by its index triple and
//! level. Like the shared records, each is moved by an MPI type that holds only its fields.

//! Kernel parameters of one block (stored with its padding, 40 bytes).
struct BlockKernelRecordXYZ {
    double collFactor;
    double deltaT;
    std::int32_t x1;
    std::int32_t x2;
    std::int32_t x3;
    std::int32_t level;
    std::int32_t ghostLayerWidth;
    std::uint8_t compressible;
    std::uint8_t withForcing;
};

//! A block of the array files.
struct BlockKeyXYZ {
    std::int32_t x1;
    std::int32_t x2;
    std::int32_t x3;
    std::int32_t level;
};

//! A block's entry count and index-container length in "cpBC.bin".
struct BlockBCHeaderXYZ {
    std::int32_t x1;
    std::int32_t x2;
    std::int32_t x3;
    std::int32_t level;
    std::int32_t bcCount;
    std::int32_t indexContainerCount;
};

//! The table entry of one process in "cpBC.bin".
struct ProcessBCEntry {
    std::int32_t blockCount;
    std::int32_t chunkCount;
    std::int32_t indexContainerCount;
    BCMatrixShape shape;
};

static_assert(sizeof(BlockKernelRecordXYZ) == 40 && offsetof(BlockKernelRecordXYZ, compressible) == 36,
              "kernel record layout");
static_assert(sizeof(BlockKeyXYZ) == 16, "block key layout");
static_assert(sizeof(BlockBCHeaderXYZ) == 24, "block header layout");
static_assert(sizeof(ProcessBCEntry) == 28, "table entry layout");

//! Boundary-condition records per chunk of "cpBC.bin".
const int bcChunkRecords = 1024;
