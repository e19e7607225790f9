#pragma once

#include <memory>

/// Shared-pointer aliases used for every long-lived object.
template <class T>
using SPtr = std::shared_ptr<T>;
template <class T>
using WPtr = std::weak_ptr<T>;
template <class T>
using UPtr = std::unique_ptr<T>;
