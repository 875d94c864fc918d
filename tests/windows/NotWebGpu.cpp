// A DLL that is a real module but offers none of the WebGPU functions: the tests install it
// under Dawn's file name.
extern "C" __declspec(dllexport) int notWebGpu() {
    return 0;
}
