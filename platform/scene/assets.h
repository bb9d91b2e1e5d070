#pragma once
// Content libraries that scene fields refer to by name (audio clips, textures, animation
// clips). The scene loader hands them to field codecs; lookups must be safe from the
// background loading thread.

#include <typeindex>
#include <unordered_map>

namespace engine {

class Assets {
public:
    template <class T>
    void provide(T* library) { m_libraries[typeid(T)] = library; }
    template <class T>
    T* find() const {
        auto it = m_libraries.find(typeid(T));
        return it == m_libraries.end() ? nullptr : static_cast<T*>(it->second);
    }

private:
    std::unordered_map<std::type_index, void*> m_libraries;
};

} // namespace engine
