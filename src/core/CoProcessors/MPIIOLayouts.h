#pragma once

#include <mpi.h>

#include "CoProcessors/MPIIODataStructures.h"

//! Byte offsets of the checkpoint files, from the records' sizes. The files by global block ID
//! (the migration variant, the converter's output) place a record per block by its in-memory
//! size; the per-process files (the per-process variant, the converter's input) hold a table of
//! one entry per process, then the regions of the processes in rank order.
namespace MPIIOLayout
{
const MPI_Offset shapeBytes = sizeof(ArrayShapeRecord);

//! cpDataSet.bin by ID: the three shapes, then a slot per ID: kernel record and n values.
struct DataSetByID {
    MPI_Offset n;
    MPI_Offset slot() const { return (MPI_Offset)sizeof(BlockKernelRecord) + 8 * n; }
    MPI_Offset head(int id) const { return 3 * shapeBytes + (MPI_Offset)id * slot(); }
    MPI_Offset values(int id) const { return head(id) + (MPI_Offset)sizeof(BlockKernelRecord); }
    MPI_Offset end(int id) const { return head(id) + slot(); }
};

//! An averaged array's file by ID: its shape, then a slot per ID: the key and n values.
struct ArrayByID {
    MPI_Offset n;
    MPI_Offset slot() const { return (MPI_Offset)sizeof(GlobalIDKey) + 8 * n; }
    MPI_Offset head(int id) const { return shapeBytes + (MPI_Offset)id * slot(); }
    MPI_Offset values(int id) const { return head(id) + (MPI_Offset)sizeof(GlobalIDKey); }
    MPI_Offset end(int id) const { return head(id) + slot(); }
};

//! cpBC.bin by ID: the matrix shape, the offset of each ID's data, then the data of the blocks
//! one after another: header, c records (by their in-memory size), m codes, k container ints.
struct BoundaryByID {
    MPI_Offset m;
    static MPI_Offset offsetEntry(int id) { return (MPI_Offset)sizeof(BCMatrixShape) + 8 * (MPI_Offset)id; }
    static MPI_Offset dataStart(int blocks) { return offsetEntry(blocks); }
    static MPI_Offset records(MPI_Offset o) { return o + (MPI_Offset)sizeof(BlockBCHeader); }
    static MPI_Offset codes(MPI_Offset o, MPI_Offset c)
    {
        return records(o) + (MPI_Offset)sizeof(BoundaryConditionRecord) * c;
    }
    MPI_Offset container(MPI_Offset o, MPI_Offset c) const { return codes(o, c) + 4 * m; }
    MPI_Offset size(MPI_Offset c, MPI_Offset k) const { return container(0, c) + 4 * k; }
};

//! A file of the block-exchange variant: a head, then the runs of the IDs one after another.
struct RunByID {
    MPI_Offset head, bytesPerBlock;
    MPI_Offset at(int id) const { return head + (MPI_Offset)id * bytesPerBlock; }
};

//! per-process cpDataSet.bin: c at 4 r; region: the three shapes, c kernel records, c n values
struct DataSetByProcess {
    MPI_Offset c, n;
    static MPI_Offset table(int processes) { return 4 * (MPI_Offset)processes; }
    static MPI_Offset records(MPI_Offset start) { return start + 3 * shapeBytes; }
    MPI_Offset values(MPI_Offset start) const { return records(start) + (MPI_Offset)sizeof(BlockKernelRecordXYZ) * c; }
    MPI_Offset size() const { return values(0) + 8 * c * n; }
};

//! per-process array file: c at 4 r; region: the shape, c keys, c n values
struct ArrayByProcess {
    MPI_Offset c, n;
    static MPI_Offset table(int processes) { return 4 * (MPI_Offset)processes; }
    static MPI_Offset keys(MPI_Offset start) { return start + shapeBytes; }
    MPI_Offset values(MPI_Offset start) const { return keys(start) + (MPI_Offset)sizeof(BlockIndexKey) * c; }
    MPI_Offset size() const { return values(0) + 8 * c * n; }
};

//! per-process cpBC.bin: a table entry per process; region: b headers, h chunks of records, b m
//! codes, g container ints
struct BoundaryByProcess {
    MPI_Offset b, h, m, g;
    static MPI_Offset chunkBytes() { return (MPI_Offset)bcChunkRecords * (MPI_Offset)sizeof(BoundaryConditionRecord); }
    static MPI_Offset table(int processes) { return (MPI_Offset)sizeof(ProcessBCEntry) * processes; }
    static MPI_Offset entry(int process) { return table(process); }
    MPI_Offset records(MPI_Offset start) const { return start + (MPI_Offset)sizeof(BlockBCHeaderXYZ) * b; }
    MPI_Offset codes(MPI_Offset start) const { return records(start) + chunkBytes() * h; }
    MPI_Offset container(MPI_Offset start) const { return codes(start) + 4 * b * m; }
    MPI_Offset size() const { return container(0) + 4 * g; }
};
} // namespace MPIIOLayout
