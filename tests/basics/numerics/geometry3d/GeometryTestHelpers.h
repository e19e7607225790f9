/*
 * Counts the change and deletion notices a UbObserver receives in two separate public counters, so
 * a test can assert how often each arrived.
 */
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "basics/objects/UbObservable.h"
#include "basics/objects/UbObserver.h"
#include "basics/utilities/UbException.h"
#include "support/ThrownMessage.h"

/// Counts the notifications it receives.
class CountingObserver final : public UbObserver
{
public:
    void objectChanged(UbObservable *) override { ++changed; }
    void objectWillBeDeleted(UbObservable *) override { ++deleted; }
    int changed{ 0 };
    int deleted{ 0 };
};
