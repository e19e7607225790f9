#pragma once

#include <exception>
#include <functional>
#include <string>

class Communicator;

//! The one failure policy: an error on one process ends the whole job, never a hang. With one
//! process the caller gets the exception; nothing calls exit.
namespace Parallel
{
//! Writes the text of an error; the default writes it to the log at level ERROR.
using FailureReport = std::function<void(const std::string &text)>;

//! What the error says: what() of a std::exception, a thrown string, or "unknown exception";
//! or what the process-wide text function set by setFailureText makes of it.
std::string failureText(std::exception_ptr error);

//! Process-wide: the text failureText and abortOnFailure give for an error (e.g. a program's
//! shorter form); empty: the default.
using FailureTextFunction = std::function<std::string(std::exception_ptr error)>;
void setFailureText(FailureTextFunction text);
//! The default text: what() of a std::exception, a thrown string, or "unknown exception".
std::string whatText(std::exception_ptr error);

//! For an error of this process alone (the others may be waiting for it). With several
//! processes: `report` gets the error's text, then the communicator aborts with `status`. With
//! one process the error is rethrown. `comm` null: the process-wide communicator, or, before one
//! exists, the MPI world.
[[noreturn]] void abortOnFailure(std::exception_ptr error, const FailureReport &report = FailureReport(),
                                 Communicator *comm = nullptr, int status = 1);

//! Collective: returns when no process failed, else throws on every process. A failing process
//! rethrows its own error, the others throw UbException "<what> failed on another process".
void agreeOnFailure(Communicator &comm, std::exception_ptr error, const std::string &what);
//! Collective, for errors kept as messages (empty: none): when some process has one, every
//! process throws UbException with the message of the lowest such rank.
void agreeOnFailure(Communicator &comm, const std::string &localError);

//! Whether `error` is what the last agreeOnFailure threw on this process: every process of the
//! communicator then throws from the same call. `reporter` is the process that reports it: the
//! lowest failing rank, whose own error it is, or the root when all hold the same message.
bool isAgreedFailure(std::exception_ptr error, int &reporter);
} // namespace Parallel
