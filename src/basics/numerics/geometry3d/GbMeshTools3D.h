#pragma once

/// Mesh helpers in single precision.
class GbMeshTools3D final
{
public:
    /// Separating-axis test of an axis-aligned box (centre, half sizes) against a triangle:
    /// 1 when they share at least one point, 0 otherwise. Touching counts as overlap.
    static int triBoxOverlap(const float boxcenter[3], const float boxhalfsize[3], const float triverts[3][3]);

private:
    static int planeBoxOverlap(const float normal[3], const float vert[3], const float maxbox[3]);
};
