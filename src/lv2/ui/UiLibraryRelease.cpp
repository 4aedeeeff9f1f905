// A UI library carries its own C++ runtime (hidden), like the plug-ins.
// Hosts load a UI's library when its window opens and unload it when it
// closes: the runtime's emergency exception pool, allocated at every load,
// is handed back at every unload.
#include <cstddef>  // the C++ runtime's configuration: __GLIBCXX__

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
void __freeres() noexcept;
}

__attribute__((destructor)) static void releaseUiRuntimePool() {
  __gnu_cxx::__freeres();
}
#endif
