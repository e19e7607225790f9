#pragma once

/// Registers every geometry creator in the geometry object factory, in the program's order.
/// Registering again changes nothing; the object modules register themselves at start-up too.
void registerGbObject3DCreators();
