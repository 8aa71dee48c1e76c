// The task framework: everything that acts is a Character, registered in one
// of eleven task groups, updated once per frame, entered into one of 29 draw
// layers and drawn from there, and deleted once it sets its dead flag.
#pragma once

#include <cstdint>

// Anything that can stand in a draw layer: tasks and map layers.
class IDraw {
 public:
  virtual ~IDraw() = default;
  virtual void Draw() = 0;
};

enum HitShape : int32_t { ShapeNone = 0, ShapeBox = 1, ShapeCircle = 2 };

enum HitType : int32_t { HitNone = 0, HitTaken = 2, HitEnemy = 4, HitHazard = 6 };

struct HitRecord {
  int32_t type = HitNone;
};

enum TaskGroup : int {
  GroupIdle = 0,
  GroupPlayer = 2,
  GroupItem = 3,
  GroupEnemy = 4,
  GroupHazard = 6,
  GroupGeneral = 8,
  GroupLate = 9,
  GroupLast = 10,
};

constexpr int kTaskGroups = 11;
constexpr int kTasksPerGroup = 420;
constexpr int kDrawLayers = 29;
constexpr int kEntriesPerLayer = 420;
constexpr int kHitRecords = 12;

class Character : public IDraw {
 public:
  Character(int32_t kind, int32_t x, int32_t y);
  ~Character() override = default;
  void Draw() override;
  virtual void Update();
  virtual void FrozenUpdate();

  // Appends the task to a group's list. A group that reaches 420 tasks puts
  // an error text into the window caption; the task still works.
  void CharRegist(int group);
  // Enters the task into its draw layer for this frame (a full layer spills
  // into the next one further back).
  void EnterDrawList();

  // Whether this task's hit shape overlaps other's (collision.cpp). This task
  // is the player's box; other is a box, a circle or no shape.
  bool Overlaps(const Character& other) const;
  // This task a circle, other a box.
  bool CircleOverlapsBox(const Character& other) const;

  uint8_t group = 255;
  int32_t groupIndex = -1;
  int32_t state = 0;
  int32_t drawLayer = 0;
  int32_t hitShape = ShapeBox;
  int32_t srcX = 0;
  int32_t srcY = 0;
  int32_t hitX = 0;
  int32_t hitY = 0;
  int32_t hitW = 0;
  int32_t hitH = 0;
  int32_t subHitX = 0;
  int32_t subHitY = 0;
  int32_t subHitW = 0;
  int32_t subHitH = 0;
  bool flip = false;
  int32_t graph = 0;
  double vx = 0;
  double vy = 0;
  double extraVx = 0;
  double extraVy = 0;
  bool drawn = false;
  int32_t kind;
  bool dead = false;
  double x;
  double y;
  int32_t width = 0;
  int32_t height = 0;
  int32_t hp = 1;
  int32_t attack = 0;
  int32_t frameCounter = 0;
  HitRecord hits[kHitRecords];
};

extern Character* TaskList[kTaskGroups][kTasksPerGroup];
extern int32_t TaskCount[kTaskGroups];
extern IDraw* DrawList[kDrawLayers][kEntriesPerLayer];
extern int32_t DrawCount[kDrawLayers];

// Deletes every task whose dead flag is set; the group's last task takes the
// freed slot.
void SweepDeadTasks();
// Groups 1 to 10 in order: Update, or FrozenUpdate while FreezeFlag is set
// (read before every task). Tasks added to the current or a later group run
// in the same pass.
void RunUpdatePass();
// Draw layers 28 down to 1, each in entry order.
void RunDrawPass();
// The entry whose Draw the draw pass is running, null outside it (tools that
// watch what is drawn name the drawer with it).
extern const IDraw* DrawingNow;
// Empties every draw layer.
void ClearDrawLayers();
// Deletes every task, dead or not (scene teardown).
void DeleteAllTasks();
