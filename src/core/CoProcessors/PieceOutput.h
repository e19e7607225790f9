#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "PointerDefinitions.h"
#include "basics/container/CbArray3D.h"
#include "basics/utilities/UbTuple.h"

class Block3D;
class Communicator;
class Grid3D;
class WbWriter;
class UbScheduler;

/// The output step of the node-data co-processors: every process writes its piece, the root
/// writes the parallel file naming all pieces and adds it to the collection.
namespace PieceOutput
{
struct Piece {
    std::vector<UbTupleFloat3> nodes;
    std::vector<UbTupleUInt8> cells;
    std::vector<std::string> datanames;
    std::vector<std::vector<double>> data;
    //! the type of the point arrays in the written piece ("Float32" or "Float64"), declared in
    //! the parallel file; hexahedra with node data carry Float64
    std::string pointDataType{ "Float64" };

    //! the nodes, cells and data; the point data type stays
    void clear()
    {
        std::vector<UbTupleFloat3>().swap(nodes);
        std::vector<UbTupleUInt8>().swap(cells);
        std::vector<std::string>().swap(datanames);
        std::vector<std::vector<double>>().swap(data);
    }
};

/// Appends the hexahedra of eight numbered nodes with lower corners (x1, x2, x3) < (n1, n2, n3);
/// a node number below 0 is a node left out, and so is every cell that touches it.
void addCells(Piece &piece, const CbArray3D<int> &nodeNumbers, int n1, int n2, int n3);

/// Appends the nodes of a block with a kernel that are neither solid nor undefined (indexes below
/// the distribution extents minus 1), each at block origin - node offset + index * dx, calls
/// `push` (x1, x2, x3) for each to append its values to the data, and adds the cells between them.
void addBlockNodes(Piece &piece, const Grid3D &grid, const SPtr<Block3D> &block,
                   const std::function<void(int, int, int)> &push);

/// The files of one output step: the piece (without extension), the parallel file, the
/// directory of the piece relative to the parallel file ("" for the same directory) and the
/// collection.
struct FileNames {
    std::string piece;
    std::string parallel;
    std::string pieceDir;
    std::string collection;
};

/// path/<kind>/<kind><step>/<kind><rank>_<step>, the parallel file path/<kind>/<kind><step> and
/// the collection path/<kind>/<kind>_collection.
FileNames stepFiles(const std::string &path, const std::string &kind, int rank, int istep);

/// Writes the piece under the given name and returns the name of the written file.
using PieceWriter = std::function<std::string(const std::string &name, Piece &piece)>;
/// The hexahedra with node data of `writer`.
PieceWriter octsWithNodeData(WbWriter *writer);
/// The points with node data of `writer` (the cells of the piece are not written); sets the
/// piece's point data type to the one the writer gives nodes.
PieceWriter nodesWithNodeData(WbWriter *writer);

/// Collective: every process writes its piece; the root writes the parallel file over the pieces
/// of all processes (of its own alone when `gatherPieces` is false, for pieces that are equal on
/// every process) and starts the collection at the schedule's first step or adds to it.
/// `className` heads the INFO line; a failure on one process throws on all of them.
void writeStep(Communicator &comm, const PieceWriter &writePiece, const FileNames &names, const std::string &className,
               double step, const UbScheduler &schedule, Piece &piece, bool gatherPieces = true);

/// `kind` is the directory and name prefix ("mq", "bc"); `className` heads the INFO line.
void write(Communicator &comm, WbWriter *writer, const std::string &path, const std::string &kind,
           const std::string &className, double step, const UbScheduler &schedule, Piece &piece);

/// Collective: the piece gets the data names, `fill` appends the process's nodes, and the piece
/// is written as `write` does and emptied; a failure of one process throws on all of them.
/// `className` names the failing co-processor.
void collectAndWrite(Communicator &comm, WbWriter *writer, const std::string &path, const std::string &kind,
                     const std::string &className, const std::string &logName, double step, const UbScheduler &schedule,
                     Piece &piece, const std::vector<std::string> &datanames, const std::function<void()> &fill);
/// The same with names and piece writer of one's own.
void collectAndWrite(Communicator &comm, const PieceWriter &writePiece, const FileNames &names,
                     const std::string &className, const std::string &logName, double step, const UbScheduler &schedule,
                     Piece &piece, const std::vector<std::string> &datanames, const std::function<void()> &fill);

/// The part of a path after its last "/".
std::string fileNameOf(const std::string &path);
} // namespace PieceOutput
