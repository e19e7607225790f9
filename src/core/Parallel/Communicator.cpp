/*
 * Holds the process-wide pointer, which starts empty, and hands it out once a concrete
 * communicator has filled it.
 */
#include "Parallel/Communicator.h"

#include "basics/utilities/UbException.h"

SPtr<Communicator> Communicator::instance = SPtr<Communicator>();

SPtr<Communicator> Communicator::getInstance()
{
    if (!instance)
        throw UbException(UB_EXARGS, "Communicator isn't initialized correctly! You can not create a new instance "
                                     "of abstract Communicator class!");
    return instance;
}
