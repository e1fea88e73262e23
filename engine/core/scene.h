#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

// A loaded scene: it owns its root objects (and through them every object below them).
class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    const std::string& name() const { return name_; }

    // Creates an object in this scene, as a root or under parent.
    Object* createObject(std::string name, Object* parent = nullptr);
    const ChildList& roots() const { return rootOrder_; }
    Object* find(const std::string& name) const;  // first active object of that name, depth-first

private:
    friend class World;
    friend class Object;
    friend struct detail::Access;
    std::string name_;
    std::vector<std::unique_ptr<Object>> owned_;  // every object that belongs to this scene
    ChildList rootOrder_;
    bool deadObjects_ = false;  // some owned objects wait to be freed at the end of the frame
};

// The done flag of an asynchronous scene load or unload; tasks wait on it.
struct AsyncOperation {
    bool done = false;
};

enum class LoadMode { Single, Additive };

using SceneSetup = std::function<void(Scene&)>;

namespace scenes {
// Set-up functions by scene name; the program registers every scene once at start.
void registerScene(const std::string& name, SceneSetup setup);
bool isRegistered(const std::string& name);

// Asynchronous: done on a later frame (the load happens at the start of the next frame).
// Single replaces every loaded scene (objects marked to survive stay); Additive adds one.
// The scene loaded last becomes the active scene. An unknown name logs an error and the
// operation is done without loading anything.
std::shared_ptr<AsyncOperation> loadAsync(const std::string& name, LoadMode mode = LoadMode::Single);
std::shared_ptr<AsyncOperation> unloadAsync(const std::string& name);
// Immediate load, for the first scene and for tests.
Scene* load(const std::string& name, LoadMode mode = LoadMode::Single);

int count();                       // loaded scenes, not counting the survivors' scene
Scene* active();                   // nullptr when none is loaded
std::string activeName();          // "" when none
Scene* get(const std::string& name);
std::vector<Scene*> loaded();      // in load order

// Marks a root object (or the root of the object's tree) to survive scene changes.
void dontDestroyOnLoad(Object* object);
Scene* survivors();                // the scene that holds them
}  // namespace scenes

// Object-wide look-ups over every loaded scene (survivors included), in scene order.
Object* findObject(const std::string& name);              // first active object of that name
Object* findWithTag(const std::string& tag);              // first active object with that tag
std::vector<Object*> findAllWithTag(const std::string& tag);
template <class T>
T* findComponent();                                        // first, on an active object

// Copies an object tree with its components and field values. The copy goes under
// parent (or becomes a root of the parent's scene / of the active scene), at the given
// world position when one is passed. awake runs for its components afterwards.
Object* instantiate(const Object& original, Object* parent = nullptr);
Object* instantiate(const Object& original, Vec3 worldPosition, Object* parent = nullptr);

// Destroys an object with its children: handles see it gone at once, onDestroy runs now,
// the memory goes at the end of the frame.
void destroy(Object* object);

}  // namespace engine

#include "engine/core/scene_find.inl"
