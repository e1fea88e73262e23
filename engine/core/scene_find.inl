#pragma once
namespace engine {
namespace detail {
std::vector<Object*> allRootsInOrder();
}
template <class T>
T* findComponent() {
    for (Object* root : detail::allRootsInOrder())
        if (T* t = root->getComponentInChildren<T>()) return t;
    return nullptr;
}
}  // namespace engine
