// The ripples every water surface shows: a 128 x 128 height field run on the processor, rained
// on and propagated with shifts only, and the normal map made from it. One simulation serves
// all water objects, so they show the same ripples; the step rate follows scene time.
//
// Heights are two fields used alternately (the current one and the one before it); the wave
// step writes the new field over the older one. Neighbours are taken by linear index masked to
// the field, so the left neighbour of column 0 is column 127 of the row above, and the rows
// wrap from the last to the first.
#pragma once

#include <cstdint>
#include <vector>

class PseudoRandom;

constexpr int32_t kWaterSide = 128;
constexpr int32_t kWaterCells = kWaterSide * kWaterSide;
// At most one step per this much scene time.
constexpr float kWaterStepInterval = 0.05f;

struct WaterSimulation {
  int32_t* heights = nullptr;  // 2 x kWaterCells
  uint8_t* normals = nullptr;  // kWaterCells x (x, y, z) bytes, rows bottom first
  int32_t current = 0;         // 0 or kWaterCells: where the current field starts
  float lastStep = -100000.0f;

  int32_t* CurrentField() { return heights + current; }
  int32_t* OtherField() { return heights + (kWaterCells - current); }
};

// Both fields 0, the normal map flat (127, 127, 255), the first field current.
void CreateWaterBuffers(WaterSimulation& water);
void FreeWaterBuffers(WaterSimulation& water);

// 44 drops at positions from random (x drawn first), each a 5 x 5 stamp added into the
// current field with its top-left value at row y + 1, column x + 1.
void RainOnWater(WaterSimulation& water, PseudoRandom& random);
// other = ((sum of the four neighbours in current) >> 1) - other, damped by a quarter; then
// other becomes current.
void WaveStepWater(WaterSimulation& water);
// The normal map of rows 0 ... 126 from the current field; column 127 repeats column 126 and
// row 127 keeps what it holds.
void BuildWaterNormals(WaterSimulation& water);

// A copy of a simulation's whole state; empty when the simulation has no buffers.
struct WaterSimulationCopy {
  std::vector<int32_t> heights;
  std::vector<uint8_t> normals;
  int32_t current = 0;
  float lastStep = 0;
};
WaterSimulationCopy CopyWaterSimulation(const WaterSimulation& water);
// Puts the copied state back into a simulation with buffers; true when that changed anything.
bool RestoreWaterSimulation(WaterSimulation& water, const WaterSimulationCopy& copy);

// Rain, wave step and normal map when t is at least kWaterStepInterval past the last step or
// earlier than it (time ran backwards); true when it stepped. The same time again does not step,
// so several water objects of one frame share the step.
bool AdvanceWater(WaterSimulation& water, float t, PseudoRandom& random);
