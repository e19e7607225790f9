#pragma once

#include <exception>
#include <string>
#include <vector>

#include "PointerDefinitions.h"
#include "basics/utilities/UbTuple.h"

class Communicator;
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

    void clear()
    {
        std::vector<UbTupleFloat3>().swap(nodes);
        std::vector<UbTupleUInt8>().swap(cells);
        std::vector<std::string>().swap(datanames);
        std::vector<std::vector<double>>().swap(data);
    }
};

/// `kind` is the directory and name prefix ("mq", "bc"); `className` heads the INFO line.
void write(Communicator &comm, WbWriter *writer, const std::string &path, const std::string &kind,
           const std::string &className, double step, const UbScheduler &schedule, Piece &piece);

/// Collective: throws on every process when any process failed. The failing process rethrows
/// its own error, the others a UbException naming the step.
void agreeOnFailure(Communicator &comm, std::exception_ptr error, const std::string &what);

/// The part of a path after its last "/".
std::string fileNameOf(const std::string &path);
} // namespace PieceOutput
