#pragma once
namespace engine {
namespace detail {
std::vector<Object*> allRootsInOrder();
void allRootsInOrder(std::vector<Object*>& out);  // into storage the caller keeps
}
template <class T>
T* findComponent() {
    for (Object* root : detail::allRootsInOrder())
        if (T* t = root->getComponentInChildren<T>()) return t;
    return nullptr;
}
}  // namespace engine
