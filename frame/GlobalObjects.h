#pragma once

// The global objects that live from program start to program end, made in loading order
// and freed in the reverse order.
class GlobalObjects
{
public:
    GlobalObjects();
    ~GlobalObjects();
    GlobalObjects(const GlobalObjects &) = delete;
    GlobalObjects &operator=(const GlobalObjects &) = delete;
};
