#pragma once

/// Registers every geometry creator in the geometry object factory, in the program's order.
/// Registering again changes nothing. Programs call it once before the factory creates objects.
void registerGbObject3DCreators();
