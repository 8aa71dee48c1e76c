// The player character: runs through the stage at one of 21 speeds, jumps,
// stands on the map and is pushed by it, and publishes its position and speed
// for the other tasks every frame.
//
// player.cpp holds the frame's order of steps, the gears and the drawing;
// player_map.cpp the jump, gravity and everything that touches the map.
#pragma once

#include <cstdint>

#include "shell/task.h"

// The values of Character::state (mirrored in PlayerState).
enum PlayerPhase : int32_t {
  PhaseStart = 0,     // first update only
  PhaseRun = 1,       // on foot or in the air under the player's control
  PhasePounce = 2,    // flying to the chosen target, or hovering after it
  PhaseSqueezed = 3,  // pushed out of the map vertically in 16-pixel steps
  PhaseGoal = 4,      // walking into the goal door
  PhaseMiss = 20,     // spin and shrink, then revive or game over
};

// The pounce target kinds (values of targetKind and pounceKind).
enum TargetKind : int32_t {
  TargetNone = -1,
  TargetChaser = 0,
  TargetFruit = 2,
  TargetPowerBall = 3,
};

constexpr int kGearCount = 21;   // gears 0 .. 20 either way
constexpr int kPlayerCell = 48;  // the player's sprite cells are 48 x 48

// The radius within which ghosts, rows and balls offer themselves as pounce
// targets: 4 x speed level + 72, at most 128.
int TargetRangeFor(int speedLevel);

// Speeds in pixels per frame of gears 0 .. 20: each gear at least its share of
// the shrinking increments 1.5, 1.2, 0.9, ... and at least 0.4 (0.2 from gear
// 17) above the one below. The speed gauge builds its copy the same way.
void BuildSpeedTable(double table[kGearCount]);

class GrompPlayerKorbTask : public Character {
 public:
  // At the live map's first start point, registered in the player's group.
  GrompPlayerKorbTask();

  void Draw() override;
  void Update() override;
  void FrozenUpdate() override;

  // The gear whose table speed is the largest not above |s|, signed like s.
  int GearFromSpeed(double s) const;
  // Chooses the pounce target among the offered points (a ghost before a
  // fruit before a ball, each only within the view and 16 pixels around it),
  // shows the beam when there is one, and clears the offers.
  void FindTarget();

  int32_t mapHits = 0;  // MapHit bits of the last move; while squeezed the last tile probed
  bool holdEnded = false;
  bool onGround = false;
  int32_t holdFrames = 0;
  int32_t jumpHeldFrames = 0;  // consecutive frames with jump down, counted at the end
  int32_t runFrames = 0;
  int32_t invincibleFrames = 0;
  int32_t leftReleasedFrames = 0;
  int32_t rightReleasedFrames = 0;
  int32_t holdLimit = 0;  // frames the current jump may be held, 11 .. 15
  bool bufferedJump = false;
  int32_t gear = 0;        // -20 .. 20, negative moving left
  int32_t speedLevel = 0;  // top gear, 2 .. 20
  double speed = 0;        // signed, pixels per frame
  int32_t targetX = 0;
  int32_t targetY = 0;
  int32_t targetKind = 0;
  int32_t pounceKind = 0;
  bool showBeam = false;
  uint32_t beamColour = 0;
  int32_t pounceFrames = 0;
  int32_t airJumpFrames = 0;  // a jump press is taken in the air while > 0
  double missScale = 0;
  double missAngle = 0;
  int32_t puffSrcX = 0;  // sheet x of the power-mode overlay cell
  int32_t puffCounter = 0;
  const int32_t* buttonsNow = nullptr;
  const int32_t* buttonsPrev = nullptr;
  bool leftPressed = false;
  bool rightPressed = false;
  bool leftHeld = false;
  bool rightHeld = false;
  bool jumpHeld = false;
  bool jumpHeldPrev = false;
  double speedTable[kGearCount] = {};

 private:
  // player.cpp
  void UpdateRun();
  void ReadDirections();
  void RaiseSpeedLevel();
  void PressGears();
  void ApplySpeedRules();
  void FaceAndCountSteps();
  void ChooseSpriteCell();
  void ChooseOverlayCell();
  void Publish() const;

  // player_miss.cpp
  void CheckDamage();
  void UpdateMiss();
  void EnterGoal();
  void UpdateGoal();

  // player_pounce.cpp
  bool ActionPressed() const;
  void StartPounce();
  void UpdatePounce();
  void AimPounce();
  void DrawBeam() const;

  // player_map.cpp
  void ReadJumpButton();
  void ApplyGravityAndHold();
  void StartJump();
  void MoveThroughMap();
  bool WalkedOffLedge(double boxX) const;
  void PushOrSqueeze(double boxX, double boxY, double expectedDy);
  void UpdateSqueezed();
  void KeepInView();
};

// Creates the player (the stage population calls it on its first update).
Character* CreatePlayerTask();
