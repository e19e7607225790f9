#pragma once

/// Registers every writer of the library in the writer registry, in the listing's order.
/// Registering again changes nothing. Programs call it once before they look writers up.
void registerWbWriters();
