/*
 * Gives the engine C-linkage handles, enums, flag sets, descriptor structs and entry points for
 * driving WebGPU; it holds no logic of its own. Control runs from instance to adapter to device,
 * the last two delivered through callbacks, and the device then yields the queue, resources and
 * pipelines, each described by a struct passed by pointer. Drawing is recorded on a command
 * encoder, finished into a command buffer and submitted to the queue. Pixels come back by copying
 * a texture into a buffer and mapping it. Apart from surfaces and query sets, each handle type has
 * a release function that the holder must call.
 */
#pragma once
// Our own declarations of the part of the WebGPU C interface that the GPU engine calls,
// laid out as the pinned Dawn build (libwebgpu_wrapper.so) expects them.
//
// Contract: every enum is a 32-bit C enum, flags are 64-bit, WGPUBool is 32-bit, texts are
// string views. Member order and values here must match the shipped library exactly: a wrong
// value shows up as a validation message from the device, a wrong layout as garbage or a
// crash. Only what the engine uses is declared; types it only passes as null pointers are
// left incomplete. Struct members have no default initialisers so that the structs stay
// plain C aggregates; the `wgpu` layer (wgpu.h) supplies the non-zero defaults.
#include <cstddef>
#include <cstdint>

// NOLINTBEGIN(modernize-use-using): C declarations, kept in C style on purpose.
extern "C" {

// ---- Constants ----
#define WGPU_ARRAY_LAYER_COUNT_UNDEFINED (UINT32_MAX)
// For bytesPerRow and rowsPerImage. WebGPU accepts it only where the stride isn't needed, such as
// a copy of a single row; zero is a real stride, not a way to leave the member out.
#define WGPU_COPY_STRIDE_UNDEFINED (UINT32_MAX)
// Needed in depthSlice when the attachment view isn't 3D. A zero-filled attachment would name
// slice 0 and fail validation.
#define WGPU_DEPTH_SLICE_UNDEFINED (UINT32_MAX)
#define WGPU_INVALID_BINDING (UINT32_MAX)
// In a limits request this means "no demand" for that member. Zero isn't equivalent for the two
// alignment members, where smaller is the stricter demand.
#define WGPU_LIMIT_U32_UNDEFINED (UINT32_MAX)
// For the 64-bit limits only. Putting the 32-bit marker in such a member would instead request a
// real limit of 4294967295 bytes.
#define WGPU_LIMIT_U64_UNDEFINED (UINT64_MAX)
// In a view descriptor this selects the levels from baseMipLevel to the last one, while zero would
// describe an empty view. A texture descriptor needs a real count instead.
#define WGPU_MIP_LEVEL_COUNT_UNDEFINED (UINT32_MAX)
#define WGPU_QUERY_SET_INDEX_UNDEFINED (UINT32_MAX)
// As a length, tells the library to find the end by the terminating zero. With null data it means
// "no string given", which differs from null data with length 0, the empty string.
#define WGPU_STRLEN (SIZE_MAX)
// Covers a mapping from its offset to the end of the buffer. It is size_t wide because the map
// calls take size_t, unlike the 64-bit binding sizes.
#define WGPU_WHOLE_MAP_SIZE (SIZE_MAX)
// Covers a buffer binding from its offset to the end of the buffer.
#define WGPU_WHOLE_SIZE (UINT64_MAX)

// Don't replace this with bool in a struct: the library reads four bytes, and bool would set one
// and leave three padding bytes undefined.
typedef uint32_t WGPUBool;
typedef uint64_t WGPUFlags;

// ---- Objects ----
typedef struct WGPUAdapterImpl* WGPUAdapter;
// The Impl structs are never defined here, so a handle can only be passed around. Giving each kind
// its own struct makes the compiler reject a buffer passed as a texture, which void pointers would
// allow.
typedef struct WGPUBindGroupImpl* WGPUBindGroup;
typedef struct WGPUBindGroupLayoutImpl* WGPUBindGroupLayout;
typedef struct WGPUBufferImpl* WGPUBuffer;
typedef struct WGPUCommandBufferImpl* WGPUCommandBuffer;
typedef struct WGPUCommandEncoderImpl* WGPUCommandEncoder;
typedef struct WGPUDeviceImpl* WGPUDevice;
typedef struct WGPUInstanceImpl* WGPUInstance;
typedef struct WGPUPipelineLayoutImpl* WGPUPipelineLayout;
typedef struct WGPUQuerySetImpl* WGPUQuerySet;
typedef struct WGPUQueueImpl* WGPUQueue;
typedef struct WGPURenderPassEncoderImpl* WGPURenderPassEncoder;
typedef struct WGPURenderPipelineImpl* WGPURenderPipeline;
typedef struct WGPUSamplerImpl* WGPUSampler;
typedef struct WGPUShaderModuleImpl* WGPUShaderModule;
typedef struct WGPUSurfaceImpl* WGPUSurface;
typedef struct WGPUTextureImpl* WGPUTexture;
typedef struct WGPUTextureViewImpl* WGPUTextureView;

// Passed only as null pointers by the engine.
struct WGPUInstanceLimits;
// A pointer to an incomplete struct has a known size, so the descriptors below still lay out
// correctly. Filling one of these in would first need its full definition here.
struct WGPUVertexBufferLayout;
struct WGPUDepthStencilState;
struct WGPURenderPassDepthStencilAttachment;
struct WGPUPassTimestampWrites;

// ---- Enums ----
typedef enum WGPUSType { WGPUSType_ShaderSourceWGSL = 0x00000002, WGPUSType_Force32 = 0x7FFFFFFF } WGPUSType;

// Success is 1 and Error is 2, so both count as true. Compare with WGPUStatus_Success instead of
// testing the value as a boolean.
typedef enum WGPUStatus {
    WGPUStatus_Success = 0x00000001,
    WGPUStatus_Error = 0x00000002,
    // The largest positive 32-bit value, present in each enum so that a compiler can't choose a
    // narrower type and shift the struct members that follow.
    WGPUStatus_Force32 = 0x7FFFFFFF
} WGPUStatus;

// Decides where a callback may run: during a wait on its future, also inside
// wgpuInstanceProcessEvents, or at any moment, possibly on another thread. Zero is no valid mode,
// so a zero-filled callback info must have it set.
typedef enum WGPUCallbackMode {
    WGPUCallbackMode_WaitAnyOnly = 0x00000001,
    WGPUCallbackMode_AllowProcessEvents = 0x00000002,
    WGPUCallbackMode_AllowSpontaneous = 0x00000003,
    WGPUCallbackMode_Force32 = 0x7FFFFFFF
} WGPUCallbackMode;

// The adapter handle is usable only with Success; the other values come with a null handle and a
// message.
typedef enum WGPURequestAdapterStatus {
    WGPURequestAdapterStatus_Success = 0x00000001,
    WGPURequestAdapterStatus_CallbackCancelled = 0x00000002,
    WGPURequestAdapterStatus_Unavailable = 0x00000003,
    WGPURequestAdapterStatus_Error = 0x00000004,
    WGPURequestAdapterStatus_Force32 = 0x7FFFFFFF
} WGPURequestAdapterStatus;

// Numbered separately from the adapter statuses: 3 is Error here but Unavailable there, so a
// status must not be cast from one enum to the other.
typedef enum WGPURequestDeviceStatus {
    WGPURequestDeviceStatus_Success = 0x00000001,
    WGPURequestDeviceStatus_CallbackCancelled = 0x00000002,
    WGPURequestDeviceStatus_Error = 0x00000003,
    WGPURequestDeviceStatus_Force32 = 0x7FFFFFFF
} WGPURequestDeviceStatus;

typedef enum WGPUMapAsyncStatus {
    WGPUMapAsyncStatus_Success = 0x00000001,
    WGPUMapAsyncStatus_CallbackCancelled = 0x00000002,
    WGPUMapAsyncStatus_Error = 0x00000003,
    // Reported when the buffer is unmapped or destroyed before the mapping completes.
    WGPUMapAsyncStatus_Aborted = 0x00000004,
    WGPUMapAsyncStatus_Force32 = 0x7FFFFFFF
} WGPUMapAsyncStatus;

// Serves two directions: in the adapter options Undefined accepts any backend, while in the
// adapter info the value names the one in use.
typedef enum WGPUBackendType {
    WGPUBackendType_Undefined = 0x00000000,
    WGPUBackendType_Null = 0x00000001,
    WGPUBackendType_WebGPU = 0x00000002,
    WGPUBackendType_D3D11 = 0x00000003,
    WGPUBackendType_D3D12 = 0x00000004,
    WGPUBackendType_Metal = 0x00000005,
    WGPUBackendType_Vulkan = 0x00000006,
    WGPUBackendType_OpenGL = 0x00000007,
    WGPUBackendType_OpenGLES = 0x00000008,
    WGPUBackendType_Force32 = 0x7FFFFFFF
} WGPUBackendType;

typedef enum WGPUAdapterType {
    WGPUAdapterType_DiscreteGPU = 0x00000001,
    WGPUAdapterType_IntegratedGPU = 0x00000002,
    WGPUAdapterType_CPU = 0x00000003,
    WGPUAdapterType_Unknown = 0x00000004,
    WGPUAdapterType_Force32 = 0x7FFFFFFF
} WGPUAdapterType;

typedef enum WGPUFeatureLevel {
    // Treated as Core, so a zero-filled options struct asks for the full feature level.
    WGPUFeatureLevel_Undefined = 0x00000000,
    WGPUFeatureLevel_Compatibility = 0x00000001,
    WGPUFeatureLevel_Core = 0x00000002,
    WGPUFeatureLevel_Force32 = 0x7FFFFFFF
} WGPUFeatureLevel;

// A hint for choosing between adapters, not a guarantee of which one is returned.
typedef enum WGPUPowerPreference {
    WGPUPowerPreference_Undefined = 0x00000000,
    WGPUPowerPreference_LowPower = 0x00000001,
    WGPUPowerPreference_HighPerformance = 0x00000002,
    WGPUPowerPreference_Force32 = 0x7FFFFFFF
} WGPUPowerPreference;

// Three states, so not interchangeable with WGPUBool: zero means an explicit False, and "not set"
// is 2.
typedef enum WGPUOptionalBool {
    WGPUOptionalBool_False = 0x00000000,
    WGPUOptionalBool_True = 0x00000001,
    WGPUOptionalBool_Undefined = 0x00000002,
    WGPUOptionalBool_Force32 = 0x7FFFFFFF
} WGPUOptionalBool;

// Dawn's own feature; only this value is needed.
typedef enum WGPUFeatureName {
    // Lets several threads call into one device with the library doing the locking. Check it with
    // wgpuAdapterHasFeature before listing it in requiredFeatures, because a request for an
    // unsupported feature fails.
    WGPUFeatureName_ImplicitDeviceSynchronization = 0x00050004,
    WGPUFeatureName_Force32 = 0x7FFFFFFF
} WGPUFeatureName;

// Instance features are never requested; the type only fixes the descriptor's layout.
typedef enum WGPUInstanceFeatureName { WGPUInstanceFeatureName_Force32 = 0x7FFFFFFF } WGPUInstanceFeatureName;

// A copy needs the texel size of its format: 1 byte for R8Unorm, 4 for RGBA8Unorm and BGRA8Unorm,
// 8 for RGBA16Float and 16 for RGBA32Float.
typedef enum WGPUTextureFormat {
    WGPUTextureFormat_Undefined = 0x00000000,
    WGPUTextureFormat_R8Unorm = 0x00000001,
    WGPUTextureFormat_RGBA8Unorm = 0x00000012,
    WGPUTextureFormat_BGRA8Unorm = 0x00000017,
    WGPUTextureFormat_RGBA16Float = 0x00000022,
    // Not filterable in core WebGPU, so without an extra device feature its binding must use
    // UnfilterableFloat.
    WGPUTextureFormat_RGBA32Float = 0x00000023,
    WGPUTextureFormat_Depth24Plus = 0x00000028,
    WGPUTextureFormat_Force32 = 0x7FFFFFFF
} WGPUTextureFormat;

typedef enum WGPUTextureDimension {
    WGPUTextureDimension_Undefined = 0x00000000,
    WGPUTextureDimension_1D = 0x00000001,
    WGPUTextureDimension_2D = 0x00000002,
    WGPUTextureDimension_3D = 0x00000003,
    WGPUTextureDimension_Force32 = 0x7FFFFFFF
} WGPUTextureDimension;

// Not numbered like WGPUTextureDimension. 1D and 2D agree, but 3D is 3 there and 6 here, so a cast
// would turn a 3D texture into a 2DArray view.
typedef enum WGPUTextureViewDimension {
    WGPUTextureViewDimension_Undefined = 0x00000000,
    WGPUTextureViewDimension_1D = 0x00000001,
    WGPUTextureViewDimension_2D = 0x00000002,
    WGPUTextureViewDimension_2DArray = 0x00000003,
    WGPUTextureViewDimension_Cube = 0x00000004,
    WGPUTextureViewDimension_CubeArray = 0x00000005,
    WGPUTextureViewDimension_3D = 0x00000006,
    WGPUTextureViewDimension_Force32 = 0x7FFFFFFF
} WGPUTextureViewDimension;

typedef enum WGPUTextureAspect {
    WGPUTextureAspect_Undefined = 0x00000000,
    WGPUTextureAspect_All = 0x00000001,
    WGPUTextureAspect_StencilOnly = 0x00000002,
    WGPUTextureAspect_DepthOnly = 0x00000003,
    WGPUTextureAspect_Force32 = 0x7FFFFFFF
} WGPUTextureAspect;

// In the binding enums zero means the slot is not used, and Undefined is 1, which asks for the
// default kind. Zero-filling a layout entry therefore switches off the kinds that aren't set.
typedef enum WGPUTextureSampleType {
    WGPUTextureSampleType_BindingNotUsed = 0x00000000,
    WGPUTextureSampleType_Undefined = 0x00000001,
    WGPUTextureSampleType_Float = 0x00000002,
    WGPUTextureSampleType_UnfilterableFloat = 0x00000003,
    WGPUTextureSampleType_Depth = 0x00000004,
    WGPUTextureSampleType_Sint = 0x00000005,
    WGPUTextureSampleType_Uint = 0x00000006,
    WGPUTextureSampleType_Force32 = 0x7FFFFFFF
} WGPUTextureSampleType;

typedef enum WGPUSamplerBindingType {
    WGPUSamplerBindingType_BindingNotUsed = 0x00000000,
    WGPUSamplerBindingType_Undefined = 0x00000001,
    // May sample filterable textures only; pairing it with an UnfilterableFloat texture in a
    // shader fails validation.
    WGPUSamplerBindingType_Filtering = 0x00000002,
    WGPUSamplerBindingType_NonFiltering = 0x00000003,
    WGPUSamplerBindingType_Comparison = 0x00000004,
    WGPUSamplerBindingType_Force32 = 0x7FFFFFFF
} WGPUSamplerBindingType;

typedef enum WGPUBufferBindingType {
    WGPUBufferBindingType_BindingNotUsed = 0x00000000,
    WGPUBufferBindingType_Undefined = 0x00000001,
    WGPUBufferBindingType_Uniform = 0x00000002,
    // Read and write access, which WebGPU forbids in the vertex stage; ReadOnlyStorage is allowed
    // there.
    WGPUBufferBindingType_Storage = 0x00000003,
    WGPUBufferBindingType_ReadOnlyStorage = 0x00000004,
    WGPUBufferBindingType_Force32 = 0x7FFFFFFF
} WGPUBufferBindingType;

typedef enum WGPUStorageTextureAccess {
    WGPUStorageTextureAccess_BindingNotUsed = 0x00000000,
    WGPUStorageTextureAccess_Undefined = 0x00000001,
    WGPUStorageTextureAccess_WriteOnly = 0x00000002,
    WGPUStorageTextureAccess_ReadOnly = 0x00000003,
    WGPUStorageTextureAccess_ReadWrite = 0x00000004,
    WGPUStorageTextureAccess_Force32 = 0x7FFFFFFF
} WGPUStorageTextureAccess;

typedef enum WGPUAddressMode {
    // Defaults to ClampToEdge. The filter enums below likewise default to Nearest.
    WGPUAddressMode_Undefined = 0x00000000,
    WGPUAddressMode_ClampToEdge = 0x00000001,
    WGPUAddressMode_Repeat = 0x00000002,
    WGPUAddressMode_MirrorRepeat = 0x00000003,
    WGPUAddressMode_Force32 = 0x7FFFFFFF
} WGPUAddressMode;

typedef enum WGPUFilterMode {
    WGPUFilterMode_Undefined = 0x00000000,
    WGPUFilterMode_Nearest = 0x00000001,
    WGPUFilterMode_Linear = 0x00000002,
    WGPUFilterMode_Force32 = 0x7FFFFFFF
} WGPUFilterMode;

typedef enum WGPUMipmapFilterMode {
    WGPUMipmapFilterMode_Undefined = 0x00000000,
    WGPUMipmapFilterMode_Nearest = 0x00000001,
    WGPUMipmapFilterMode_Linear = 0x00000002,
    WGPUMipmapFilterMode_Force32 = 0x7FFFFFFF
} WGPUMipmapFilterMode;

typedef enum WGPUCompareFunction {
    // In a sampler this means an ordinary sampler. Another value makes it a comparison sampler,
    // which needs the Comparison binding type.
    WGPUCompareFunction_Undefined = 0x00000000,
    WGPUCompareFunction_Never = 0x00000001,
    WGPUCompareFunction_Less = 0x00000002,
    WGPUCompareFunction_Equal = 0x00000003,
    WGPUCompareFunction_LessEqual = 0x00000004,
    WGPUCompareFunction_Greater = 0x00000005,
    WGPUCompareFunction_NotEqual = 0x00000006,
    WGPUCompareFunction_GreaterEqual = 0x00000007,
    WGPUCompareFunction_Always = 0x00000008,
    WGPUCompareFunction_Force32 = 0x7FFFFFFF
} WGPUCompareFunction;

typedef enum WGPUPrimitiveTopology {
    WGPUPrimitiveTopology_Undefined = 0x00000000,
    WGPUPrimitiveTopology_PointList = 0x00000001,
    WGPUPrimitiveTopology_LineList = 0x00000002,
    WGPUPrimitiveTopology_LineStrip = 0x00000003,
    WGPUPrimitiveTopology_TriangleList = 0x00000004,
    WGPUPrimitiveTopology_TriangleStrip = 0x00000005,
    WGPUPrimitiveTopology_Force32 = 0x7FFFFFFF
} WGPUPrimitiveTopology;

typedef enum WGPUIndexFormat {
    // Right for non-indexed drawing; the format matters only for strips drawn with an index
    // buffer.
    WGPUIndexFormat_Undefined = 0x00000000,
    WGPUIndexFormat_Uint16 = 0x00000001,
    WGPUIndexFormat_Uint32 = 0x00000002,
    WGPUIndexFormat_Force32 = 0x7FFFFFFF
} WGPUIndexFormat;

typedef enum WGPUFrontFace {
    WGPUFrontFace_Undefined = 0x00000000,
    WGPUFrontFace_CCW = 0x00000001,
    WGPUFrontFace_CW = 0x00000002,
    WGPUFrontFace_Force32 = 0x7FFFFFFF
} WGPUFrontFace;

typedef enum WGPUCullMode {
    WGPUCullMode_Undefined = 0x00000000,
    WGPUCullMode_None = 0x00000001,
    WGPUCullMode_Front = 0x00000002,
    WGPUCullMode_Back = 0x00000003,
    WGPUCullMode_Force32 = 0x7FFFFFFF
} WGPUCullMode;

// Load and store operations have no default: an attachment with a view must set both, and
// Undefined fails validation.
typedef enum WGPULoadOp {
    WGPULoadOp_Undefined = 0x00000000,
    WGPULoadOp_Load = 0x00000001,
    WGPULoadOp_Clear = 0x00000002,
    WGPULoadOp_Force32 = 0x7FFFFFFF
} WGPULoadOp;

typedef enum WGPUStoreOp {
    WGPUStoreOp_Undefined = 0x00000000,
    WGPUStoreOp_Store = 0x00000001,
    // The contents are lost after the pass, so a texture that is sampled or copied later needs
    // Store.
    WGPUStoreOp_Discard = 0x00000002,
    WGPUStoreOp_Force32 = 0x7FFFFFFF
} WGPUStoreOp;

// Creation calls report failure through this type and the uncaptured error callback, not through
// their return value.
typedef enum WGPUErrorType {
    WGPUErrorType_NoError = 0x00000001,
    WGPUErrorType_Validation = 0x00000002,
    WGPUErrorType_OutOfMemory = 0x00000003,
    WGPUErrorType_Internal = 0x00000004,
    WGPUErrorType_Unknown = 0x00000005,
    WGPUErrorType_Force32 = 0x7FFFFFFF
} WGPUErrorType;

typedef enum WGPUDeviceLostReason {
    WGPUDeviceLostReason_Unknown = 0x00000001,
    // Follows a deliberate teardown, so it need not be treated as a fault.
    WGPUDeviceLostReason_Destroyed = 0x00000002,
    WGPUDeviceLostReason_CallbackCancelled = 0x00000003,
    WGPUDeviceLostReason_FailedCreation = 0x00000004,
    WGPUDeviceLostReason_Force32 = 0x7FFFFFFF
} WGPUDeviceLostReason;

// ---- Flags ----
typedef WGPUFlags WGPUBufferUsage;
static constexpr WGPUBufferUsage WGPUBufferUsage_None = 0x0;
// WebGPU lets MapRead be combined with CopyDst only. A readback buffer is thus 0x1 | 0x8 = 0x9,
// and shaders can't bind it directly.
static constexpr WGPUBufferUsage WGPUBufferUsage_MapRead = 0x1;
static constexpr WGPUBufferUsage WGPUBufferUsage_MapWrite = 0x2;
static constexpr WGPUBufferUsage WGPUBufferUsage_CopySrc = 0x4;
// Also required for buffers filled by wgpuQueueWriteBuffer.
static constexpr WGPUBufferUsage WGPUBufferUsage_CopyDst = 0x8;
static constexpr WGPUBufferUsage WGPUBufferUsage_Index = 0x10;
static constexpr WGPUBufferUsage WGPUBufferUsage_Vertex = 0x20;
static constexpr WGPUBufferUsage WGPUBufferUsage_Uniform = 0x40;
static constexpr WGPUBufferUsage WGPUBufferUsage_Storage = 0x80;
static constexpr WGPUBufferUsage WGPUBufferUsage_Indirect = 0x100;
static constexpr WGPUBufferUsage WGPUBufferUsage_QueryResolve = 0x200;
static constexpr WGPUBufferUsage WGPUBufferUsage_TexelBuffer = 0x400;

typedef WGPUFlags WGPUTextureUsage;
// These bits differ from the buffer bits: CopySrc is 0x1 here and 0x4 there. Both types are plain
// 64-bit integers, so the compiler won't catch a mix-up. A target that is drawn, sampled and read
// back needs 0x10 | 0x4 | 0x1 = 0x15.
static constexpr WGPUTextureUsage WGPUTextureUsage_None = 0x0;
static constexpr WGPUTextureUsage WGPUTextureUsage_CopySrc = 0x1;
static constexpr WGPUTextureUsage WGPUTextureUsage_CopyDst = 0x2;
static constexpr WGPUTextureUsage WGPUTextureUsage_TextureBinding = 0x4;
static constexpr WGPUTextureUsage WGPUTextureUsage_StorageBinding = 0x8;
static constexpr WGPUTextureUsage WGPUTextureUsage_RenderAttachment = 0x10;
static constexpr WGPUTextureUsage WGPUTextureUsage_TransientAttachment = 0x20;
static constexpr WGPUTextureUsage WGPUTextureUsage_StorageAttachment = 0x40;

typedef WGPUFlags WGPUShaderStage;
static constexpr WGPUShaderStage WGPUShaderStage_None = 0x0;
static constexpr WGPUShaderStage WGPUShaderStage_Vertex = 0x1;
static constexpr WGPUShaderStage WGPUShaderStage_Fragment = 0x2;
static constexpr WGPUShaderStage WGPUShaderStage_Compute = 0x4;

typedef WGPUFlags WGPUColorWriteMask;
// A zero-filled color target has this mask and writes no channel, so a normal draw must set All (1
// | 2 | 4 | 8 = 0xF).
static constexpr WGPUColorWriteMask WGPUColorWriteMask_None = 0x0;
static constexpr WGPUColorWriteMask WGPUColorWriteMask_Red = 0x1;
static constexpr WGPUColorWriteMask WGPUColorWriteMask_Green = 0x2;
static constexpr WGPUColorWriteMask WGPUColorWriteMask_Blue = 0x4;
static constexpr WGPUColorWriteMask WGPUColorWriteMask_Alpha = 0x8;
static constexpr WGPUColorWriteMask WGPUColorWriteMask_All = 0xF;

typedef WGPUFlags WGPUMapMode;
// A mapping call needs exactly one of Read or Write, and the buffer must have the matching map
// usage.
static constexpr WGPUMapMode WGPUMapMode_None = 0x0;
static constexpr WGPUMapMode WGPUMapMode_Read = 0x1;
static constexpr WGPUMapMode WGPUMapMode_Write = 0x2;

// ---- Basic structs ----
typedef struct WGPUStringView {
    // Not necessarily zero-terminated, so read a text from the library by its length.
    char const* data;
    size_t length;
} WGPUStringView;

// Header of an extension struct. The library walks the next pointers and uses sType to decide
// which full struct it is looking at, so a wrong sType makes it read the memory as another type.
typedef struct WGPUChainedStruct {
    struct WGPUChainedStruct* next;
    WGPUSType sType;
} WGPUChainedStruct;

// Identifies a pending operation. With callbacks driven by wgpuInstanceProcessEvents the id
// needn't be kept.
typedef struct WGPUFuture {
    uint64_t id;
} WGPUFuture;

// ---- Callbacks ----
typedef void (*WGPURequestAdapterCallback)(WGPURequestAdapterStatus status, WGPUAdapter adapter,
                                           WGPUStringView message, void* userdata1, void* userdata2);
// The two userdata pointers come back exactly as given in the callback info, so what they point to
// must live until the callback has run. The message is valid only during the call; copy it to keep
// it.
typedef void (*WGPURequestDeviceCallback)(WGPURequestDeviceStatus status, WGPUDevice device,
                                          WGPUStringView message, void* userdata1, void* userdata2);
typedef void (*WGPUBufferMapCallback)(WGPUMapAsyncStatus status, WGPUStringView message, void* userdata1,
                                      void* userdata2);
// Receives a pointer to the device handle, not the handle itself, unlike the request callbacks.
typedef void (*WGPUUncapturedErrorCallback)(WGPUDevice const* device, WGPUErrorType type,
                                            WGPUStringView message, void* userdata1, void* userdata2);
// When device creation failed there is no device behind the pointer, so check the handle before
// using it.
typedef void (*WGPUDeviceLostCallback)(WGPUDevice const* device, WGPUDeviceLostReason reason,
                                       WGPUStringView message, void* userdata1, void* userdata2);

typedef struct WGPURequestAdapterCallbackInfo {
    WGPUChainedStruct* nextInChain;
    // Four bytes followed by four of padding on a 64-bit target, which puts callback at offset 16
    // and makes the struct 40 bytes.
    WGPUCallbackMode mode;
    WGPURequestAdapterCallback callback;
    void* userdata1;
    void* userdata2;
} WGPURequestAdapterCallbackInfo;

typedef struct WGPURequestDeviceCallbackInfo {
    WGPUChainedStruct* nextInChain;
    WGPUCallbackMode mode;
    WGPURequestDeviceCallback callback;
    void* userdata1;
    void* userdata2;
} WGPURequestDeviceCallbackInfo;

typedef struct WGPUBufferMapCallbackInfo {
    WGPUChainedStruct* nextInChain;
    WGPUCallbackMode mode;
    WGPUBufferMapCallback callback;
    void* userdata1;
    void* userdata2;
} WGPUBufferMapCallbackInfo;

// Has no mode member, so it is 32 bytes on a 64-bit target where its siblings are 40. It can fire
// many times, so its userdata must outlive the device.
typedef struct WGPUUncapturedErrorCallbackInfo {
    WGPUChainedStruct* nextInChain;
    WGPUUncapturedErrorCallback callback;
    void* userdata1;
    void* userdata2;
} WGPUUncapturedErrorCallbackInfo;

typedef struct WGPUDeviceLostCallbackInfo {
    WGPUChainedStruct* nextInChain;
    WGPUCallbackMode mode;
    WGPUDeviceLostCallback callback;
    void* userdata1;
    void* userdata2;
} WGPUDeviceLostCallbackInfo;

// ---- Instance, adapter, device ----
typedef struct WGPUInstanceDescriptor {
    // Null when no extension is attached. This holds for each nextInChain below; an uninitialised
    // one would be followed as a pointer.
    WGPUChainedStruct* nextInChain;
    size_t requiredFeatureCount;
    WGPUInstanceFeatureName const* requiredFeatures;
    struct WGPUInstanceLimits const* requiredLimits;
} WGPUInstanceDescriptor;

typedef struct WGPURequestAdapterOptions {
    WGPUChainedStruct* nextInChain;
    WGPUFeatureLevel featureLevel;
    WGPUPowerPreference powerPreference;
    WGPUBool forceFallbackAdapter;
    WGPUBackendType backendType;
    // Null when drawing only to textures, with no window to be compatible with.
    WGPUSurface compatibleSurface;
} WGPURequestAdapterOptions;

// Filled by wgpuAdapterGetInfo. The four texts belong to the library's allocation and are given
// back with wgpuAdapterInfoFreeMembers, so copy them before that.
typedef struct WGPUAdapterInfo {
    WGPUChainedStruct* nextInChain;
    WGPUStringView vendor;
    WGPUStringView architecture;
    WGPUStringView device;
    WGPUStringView description;
    WGPUBackendType backendType;
    WGPUAdapterType adapterType;
    uint32_t vendorID;
    uint32_t deviceID;
    uint32_t subgroupMinSize;
    uint32_t subgroupMaxSize;
} WGPUAdapterInfo;

// Used both to read limits and to request them. Set nextInChain before a read too, because the
// library looks at it on input.
typedef struct WGPULimits {
    WGPUChainedStruct* nextInChain;
    uint32_t maxTextureDimension1D;
    uint32_t maxTextureDimension2D;
    uint32_t maxTextureDimension3D;
    uint32_t maxTextureArrayLayers;
    uint32_t maxBindGroups;
    uint32_t maxBindGroupsPlusVertexBuffers;
    uint32_t maxBindingsPerBindGroup;
    uint32_t maxDynamicUniformBuffersPerPipelineLayout;
    uint32_t maxDynamicStorageBuffersPerPipelineLayout;
    uint32_t maxSampledTexturesPerShaderStage;
    uint32_t maxSamplersPerShaderStage;
    uint32_t maxStorageBuffersPerShaderStage;
    uint32_t maxStorageTexturesPerShaderStage;
    uint32_t maxUniformBuffersPerShaderStage;
    uint64_t maxUniformBufferBindingSize;
    uint64_t maxStorageBufferBindingSize;
    // Dynamic uniform offsets must be multiples of this. With a value of 256, blocks of 80 bytes
    // have to be placed 256 bytes apart.
    uint32_t minUniformBufferOffsetAlignment;
    uint32_t minStorageBufferOffsetAlignment;
    uint32_t maxVertexBuffers;
    // On a 64-bit target the three 32-bit members before it end at offset 92, so four padding
    // bytes put this at 96. Moving or dropping a neighbour shifts the limits after it.
    uint64_t maxBufferSize;
    uint32_t maxVertexAttributes;
    uint32_t maxVertexBufferArrayStride;
    uint32_t maxInterStageShaderVariables;
    uint32_t maxColorAttachments;
    uint32_t maxColorAttachmentBytesPerSample;
    uint32_t maxComputeWorkgroupStorageSize;
    uint32_t maxComputeInvocationsPerWorkgroup;
    uint32_t maxComputeWorkgroupSizeX;
    uint32_t maxComputeWorkgroupSizeY;
    uint32_t maxComputeWorkgroupSizeZ;
    uint32_t maxComputeWorkgroupsPerDimension;
    uint32_t maxImmediateSize;
} WGPULimits;

typedef struct WGPUQueueDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
} WGPUQueueDescriptor;

typedef struct WGPUDeviceDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    size_t requiredFeatureCount;
    WGPUFeatureName const* requiredFeatures;
    // Null accepts the default limits, even where the adapter offers more; larger textures or
    // buffers must be asked for here.
    WGPULimits const* requiredLimits;
    WGPUQueueDescriptor defaultQueue;
    // Both device callbacks are part of the descriptor, so they must be ready before the device is
    // requested.
    WGPUDeviceLostCallbackInfo deviceLostCallbackInfo;
    WGPUUncapturedErrorCallbackInfo uncapturedErrorCallbackInfo;
} WGPUDeviceDescriptor;

// ---- Textures, samplers, buffers ----
typedef struct WGPUExtent3D {
    uint32_t width;
    uint32_t height;
    // Must be 1 for a plain 2D texture; zero gives an empty extent, which a texture can't have.
    uint32_t depthOrArrayLayers;
} WGPUExtent3D;

typedef struct WGPUOrigin3D {
    uint32_t x;
    // For a 2D array texture the following z selects the layer, not a depth.
    uint32_t y;
    uint32_t z;
} WGPUOrigin3D;

typedef struct WGPUTextureDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    WGPUTextureUsage usage;
    WGPUTextureDimension dimension;
    WGPUExtent3D size;
    WGPUTextureFormat format;
    // Level and sample counts must both be at least 1, so zero-filling isn't enough. WebGPU allows
    // 1 or 4 samples.
    uint32_t mipLevelCount;
    uint32_t sampleCount;
    // Lists extra formats that views may use; the texture's own format needs no entry.
    size_t viewFormatCount;
    WGPUTextureFormat const* viewFormats;
} WGPUTextureDescriptor;

typedef struct WGPUTextureViewDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    WGPUTextureFormat format;
    WGPUTextureViewDimension dimension;
    uint32_t baseMipLevel;
    uint32_t mipLevelCount;
    uint32_t baseArrayLayer;
    uint32_t arrayLayerCount;
    WGPUTextureAspect aspect;
    // Zero lets the view inherit the usages of its texture.
    WGPUTextureUsage usage;
} WGPUTextureViewDescriptor;

typedef struct WGPUSamplerDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    WGPUAddressMode addressModeU;
    WGPUAddressMode addressModeV;
    WGPUAddressMode addressModeW;
    WGPUFilterMode magFilter;
    WGPUFilterMode minFilter;
    WGPUMipmapFilterMode mipmapFilter;
    float lodMinClamp;
    // Zero would pin sampling to the base level, so a sampler for mipmapped textures needs a
    // larger value.
    float lodMaxClamp;
    WGPUCompareFunction compare;
    // Must be at least 1, and above 1 the three filters must be Linear.
    uint16_t maxAnisotropy;
} WGPUSamplerDescriptor;

typedef struct WGPUBufferDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    WGPUBufferUsage usage;
    uint64_t size;
    WGPUBool mappedAtCreation;
} WGPUBufferDescriptor;

// ---- Shaders, bindings, pipelines ----
typedef struct WGPUShaderSourceWGSL {
    // Must stay the first member: the shader descriptor's nextInChain points at it, and the
    // library gets from there to code by casting. Its sType has to be WGPUSType_ShaderSourceWGSL.
    WGPUChainedStruct chain;
    WGPUStringView code;
} WGPUShaderSourceWGSL;

// Has no member for the source text, which arrives through nextInChain as a chained
// WGPUShaderSourceWGSL.
typedef struct WGPUShaderModuleDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
} WGPUShaderModuleDescriptor;

typedef struct WGPUBufferBindingLayout {
    WGPUChainedStruct* nextInChain;
    WGPUBufferBindingType type;
    // When set, wgpuRenderPassEncoderSetBindGroup must supply one offset for this binding.
    WGPUBool hasDynamicOffset;
    // Zero puts off the size check from pipeline creation to the draw.
    uint64_t minBindingSize;
} WGPUBufferBindingLayout;

typedef struct WGPUSamplerBindingLayout {
    WGPUChainedStruct* nextInChain;
    WGPUSamplerBindingType type;
} WGPUSamplerBindingLayout;

typedef struct WGPUTextureBindingLayout {
    WGPUChainedStruct* nextInChain;
    WGPUTextureSampleType sampleType;
    WGPUTextureViewDimension viewDimension;
    WGPUBool multisampled;
} WGPUTextureBindingLayout;

typedef struct WGPUStorageTextureBindingLayout {
    WGPUChainedStruct* nextInChain;
    WGPUStorageTextureAccess access;
    WGPUTextureFormat format;
    WGPUTextureViewDimension viewDimension;
} WGPUStorageTextureBindingLayout;

// Exactly one of the four nested layouts should be set, with the others left zero, meaning
// BindingNotUsed. On a 64-bit target visibility sits at offset 16, after four padding bytes, and
// the entry is 120 bytes long, the step used to walk the entries array.
typedef struct WGPUBindGroupLayoutEntry {
    WGPUChainedStruct* nextInChain;
    uint32_t binding;
    WGPUShaderStage visibility;
    uint32_t bindingArraySize;
    WGPUBufferBindingLayout buffer;
    WGPUSamplerBindingLayout sampler;
    WGPUTextureBindingLayout texture;
    WGPUStorageTextureBindingLayout storageTexture;
} WGPUBindGroupLayoutEntry;

typedef struct WGPUBindGroupLayoutDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    size_t entryCount;
    WGPUBindGroupLayoutEntry const* entries;
} WGPUBindGroupLayoutDescriptor;

// Sets one of buffer, sampler or textureView and leaves the others null. The binding number and
// the kind must match an entry of the layout the group is created with.
typedef struct WGPUBindGroupEntry {
    WGPUChainedStruct* nextInChain;
    uint32_t binding;
    WGPUBuffer buffer;
    uint64_t offset;
    // Zero isn't "the rest of the buffer"; use WGPU_WHOLE_SIZE for that.
    uint64_t size;
    WGPUSampler sampler;
    WGPUTextureView textureView;
} WGPUBindGroupEntry;

typedef struct WGPUBindGroupDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    WGPUBindGroupLayout layout;
    size_t entryCount;
    WGPUBindGroupEntry const* entries;
} WGPUBindGroupDescriptor;

typedef struct WGPUPipelineLayoutDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    size_t bindGroupLayoutCount;
    // The array position is the group number in the shader and the groupIndex given when binding.
    WGPUBindGroupLayout const* bindGroupLayouts;
    uint32_t immediateSize;
} WGPUPipelineLayoutDescriptor;

typedef struct WGPUConstantEntry {
    WGPUChainedStruct* nextInChain;
    WGPUStringView key;
    // A double whatever the type of the shader constant; it is converted to that type when the
    // pipeline is created.
    double value;
} WGPUConstantEntry;

typedef struct WGPUVertexState {
    WGPUChainedStruct* nextInChain;
    WGPUShaderModule module;
    // Null data with length WGPU_STRLEN selects the module's only entry point for the stage. A
    // zero-filled view is an empty name instead, which matches nothing.
    WGPUStringView entryPoint;
    size_t constantCount;
    WGPUConstantEntry const* constants;
    // Zero when the shader derives positions from the vertex index, so no vertex buffer has to be
    // bound.
    size_t bufferCount;
    struct WGPUVertexBufferLayout const* buffers;
} WGPUVertexState;

typedef struct WGPUPrimitiveState {
    WGPUChainedStruct* nextInChain;
    WGPUPrimitiveTopology topology;
    WGPUIndexFormat stripIndexFormat;
    WGPUFrontFace frontFace;
    WGPUCullMode cullMode;
    WGPUBool unclippedDepth;
} WGPUPrimitiveState;

typedef struct WGPUMultisampleState {
    WGPUChainedStruct* nextInChain;
    uint32_t count;
    // Normally 0xFFFFFFFF; a zero mask discards every sample and nothing is drawn. The count
    // before it must be 1 or more and match the attachments.
    uint32_t mask;
    WGPUBool alphaToCoverageEnabled;
} WGPUMultisampleState;

typedef struct WGPUBlendState WGPUBlendState;  // never used: the engine draws without blending

typedef struct WGPUColorTargetState {
    WGPUChainedStruct* nextInChain;
    WGPUTextureFormat format;
    // Null means the shader output replaces the stored color.
    WGPUBlendState const* blend;
    WGPUColorWriteMask writeMask;
} WGPUColorTargetState;

typedef struct WGPUFragmentState {
    WGPUChainedStruct* nextInChain;
    WGPUShaderModule module;
    WGPUStringView entryPoint;
    size_t constantCount;
    WGPUConstantEntry const* constants;
    size_t targetCount;
    // Position in this array is the output location in the fragment shader, and it must line up
    // with colorAttachments of the pass in number and format.
    WGPUColorTargetState const* targets;
} WGPUFragmentState;

typedef struct WGPURenderPipelineDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    // A null layout makes the library derive one from the shaders; bind groups made from a
    // separately created layout won't fit it.
    WGPUPipelineLayout layout;
    WGPUVertexState vertex;
    WGPUPrimitiveState primitive;
    struct WGPUDepthStencilState const* depthStencil;
    WGPUMultisampleState multisample;
    WGPUFragmentState const* fragment;
} WGPURenderPipelineDescriptor;

// ---- Commands ----
typedef struct WGPUColor {
    double r;
    double g;
    double b;
    double a;
} WGPUColor;

typedef struct WGPURenderPassColorAttachment {
    WGPUChainedStruct* nextInChain;
    WGPUTextureView view;
    uint32_t depthSlice;
    // Null unless the view is multisampled and its result is to be resolved into a single-sample
    // texture.
    WGPUTextureView resolveTarget;
    WGPULoadOp loadOp;
    WGPUStoreOp storeOp;
    // Read only when loadOp is Clear. Values are converted to the target format, so a float target
    // can be cleared to values outside 0 to 1.
    WGPUColor clearValue;
} WGPURenderPassColorAttachment;

typedef struct WGPURenderPassDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    size_t colorAttachmentCount;
    WGPURenderPassColorAttachment const* colorAttachments;
    struct WGPURenderPassDepthStencilAttachment const* depthStencilAttachment;
    WGPUQuerySet occlusionQuerySet;
    struct WGPUPassTimestampWrites const* timestampWrites;
} WGPURenderPassDescriptor;

typedef struct WGPUCommandEncoderDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
} WGPUCommandEncoderDescriptor;

typedef struct WGPUCommandBufferDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
} WGPUCommandBufferDescriptor;

typedef struct WGPUTexelCopyBufferLayout {
    uint64_t offset;
    // For texture-to-buffer copies this must be a multiple of 256. An RGBA8 row of 100 texels
    // holds 400 bytes and so needs 512, and the reader must skip 112 bytes per row.
    // wgpuQueueWriteTexture has no such rule and accepts 400.
    uint32_t bytesPerRow;
    uint32_t rowsPerImage;
} WGPUTexelCopyBufferLayout;

typedef struct WGPUTexelCopyBufferInfo {
    WGPUTexelCopyBufferLayout layout;
    WGPUBuffer buffer;
} WGPUTexelCopyBufferInfo;

typedef struct WGPUTexelCopyTextureInfo {
    WGPUTexture texture;
    uint32_t mipLevel;
    WGPUOrigin3D origin;
    WGPUTextureAspect aspect;
} WGPUTexelCopyTextureInfo;

// ---- Functions ----
WGPUInstance wgpuCreateInstance(WGPUInstanceDescriptor const* descriptor);
// The adapter arrives only through the callback; the return value is just the future.
WGPUFuture wgpuInstanceRequestAdapter(WGPUInstance instance, WGPURequestAdapterOptions const* options,
                                      WGPURequestAdapterCallbackInfo callbackInfo);
// Runs callbacks that are ready and returns without waiting for the rest, so a caller waiting for
// a result has to call it repeatedly.
void wgpuInstanceProcessEvents(WGPUInstance instance);
void wgpuInstanceRelease(WGPUInstance instance);

WGPUStatus wgpuAdapterGetInfo(WGPUAdapter adapter, WGPUAdapterInfo* info);
// Takes the struct by value, so the caller's copy keeps pointers to freed text and must not be
// read again.
void wgpuAdapterInfoFreeMembers(WGPUAdapterInfo adapterInfo);
WGPUStatus wgpuAdapterGetLimits(WGPUAdapter adapter, WGPULimits* limits);
WGPUBool wgpuAdapterHasFeature(WGPUAdapter adapter, WGPUFeatureName feature);
WGPUFuture wgpuAdapterRequestDevice(WGPUAdapter adapter, WGPUDeviceDescriptor const* descriptor,
                                    WGPURequestDeviceCallbackInfo callbackInfo);
void wgpuAdapterRelease(WGPUAdapter adapter);

WGPUStatus wgpuDeviceGetLimits(WGPUDevice device, WGPULimits* limits);
// Returns a new reference each time, to be paired with wgpuQueueRelease.
WGPUQueue wgpuDeviceGetQueue(WGPUDevice device);
void wgpuDeviceRelease(WGPUDevice device);

// The data is copied before the call returns, so the source can be reused at once. Offset and size
// must be multiples of 4. The write takes effect before command buffers submitted later.
void wgpuQueueWriteBuffer(WGPUQueue queue, WGPUBuffer buffer, uint64_t bufferOffset, void const* data,
                          size_t size);
// dataSize must reach the end of the last row, which needs no padding: 100 by 3 RGBA8 texels at
// 512 bytes per row need 2 * 512 + 400 = 1424 bytes from the layout's offset.
void wgpuQueueWriteTexture(WGPUQueue queue, WGPUTexelCopyTextureInfo const* destination, void const* data,
                           size_t dataSize, WGPUTexelCopyBufferLayout const* dataLayout,
                           WGPUExtent3D const* writeSize);
// A command buffer can be submitted once; drawing again means recording again. Buffers used by it
// must not be mapped at this point.
void wgpuQueueSubmit(WGPUQueue queue, size_t commandCount, WGPUCommandBuffer const* commands);
void wgpuQueueRelease(WGPUQueue queue);

// A rejected descriptor still yields a non-null handle to an error object, so a null check doesn't
// detect it; the failure reaches the uncaptured error callback. The other device create calls
// behave alike.
WGPUTexture wgpuDeviceCreateTexture(WGPUDevice device, WGPUTextureDescriptor const* descriptor);
WGPUTextureView wgpuTextureCreateView(WGPUTexture texture, WGPUTextureViewDescriptor const* descriptor);
WGPUTextureFormat wgpuTextureGetFormat(WGPUTexture texture);
WGPUTextureDimension wgpuTextureGetDimension(WGPUTexture texture);
uint32_t wgpuTextureGetWidth(WGPUTexture texture);
uint32_t wgpuTextureGetHeight(WGPUTexture texture);
void wgpuTextureRelease(WGPUTexture texture);
void wgpuTextureViewRelease(WGPUTextureView textureView);

WGPUSampler wgpuDeviceCreateSampler(WGPUDevice device, WGPUSamplerDescriptor const* descriptor);
void wgpuSamplerRelease(WGPUSampler sampler);

WGPUBuffer wgpuDeviceCreateBuffer(WGPUDevice device, WGPUBufferDescriptor const* descriptor);
// Wait for the callback to report Success before asking for the range. The offset must be a
// multiple of 8 and the size a multiple of 4.
WGPUFuture wgpuBufferMapAsync(WGPUBuffer buffer, WGPUMapMode mode, size_t offset, size_t size,
                              WGPUBufferMapCallbackInfo callbackInfo);
// Returns null if the range isn't mapped. The pointer dies with wgpuBufferUnmap, so copy the data
// out first.
void const* wgpuBufferGetConstMappedRange(WGPUBuffer buffer, size_t offset, size_t size);
void wgpuBufferUnmap(WGPUBuffer buffer);
void wgpuBufferRelease(WGPUBuffer buffer);

WGPUShaderModule wgpuDeviceCreateShaderModule(WGPUDevice device,
                                              WGPUShaderModuleDescriptor const* descriptor);
void wgpuShaderModuleRelease(WGPUShaderModule shaderModule);
WGPUBindGroupLayout wgpuDeviceCreateBindGroupLayout(WGPUDevice device,
                                                    WGPUBindGroupLayoutDescriptor const* descriptor);
void wgpuBindGroupLayoutRelease(WGPUBindGroupLayout bindGroupLayout);
WGPUBindGroup wgpuDeviceCreateBindGroup(WGPUDevice device, WGPUBindGroupDescriptor const* descriptor);
void wgpuBindGroupRelease(WGPUBindGroup bindGroup);
WGPUPipelineLayout wgpuDeviceCreatePipelineLayout(WGPUDevice device,
                                                  WGPUPipelineLayoutDescriptor const* descriptor);
void wgpuPipelineLayoutRelease(WGPUPipelineLayout pipelineLayout);
WGPURenderPipeline wgpuDeviceCreateRenderPipeline(WGPUDevice device,
                                                  WGPURenderPipelineDescriptor const* descriptor);
void wgpuRenderPipelineRelease(WGPURenderPipeline renderPipeline);

WGPUCommandEncoder wgpuDeviceCreateCommandEncoder(WGPUDevice device,
                                                  WGPUCommandEncoderDescriptor const* descriptor);
WGPURenderPassEncoder wgpuCommandEncoderBeginRenderPass(WGPUCommandEncoder commandEncoder,
                                                        WGPURenderPassDescriptor const* descriptor);
// Must be recorded outside a render pass, after wgpuRenderPassEncoderEnd. The source needs CopySrc
// usage and the destination buffer CopyDst.
void wgpuCommandEncoderCopyTextureToBuffer(WGPUCommandEncoder commandEncoder,
                                           WGPUTexelCopyTextureInfo const* source,
                                           WGPUTexelCopyBufferInfo const* destination,
                                           WGPUExtent3D const* copySize);
// Ends recording, after which the encoder accepts no more commands but still has to be released.
WGPUCommandBuffer wgpuCommandEncoderFinish(WGPUCommandEncoder commandEncoder,
                                           WGPUCommandBufferDescriptor const* descriptor);
void wgpuCommandEncoderRelease(WGPUCommandEncoder commandEncoder);
void wgpuCommandBufferRelease(WGPUCommandBuffer commandBuffer);

void wgpuRenderPassEncoderSetPipeline(WGPURenderPassEncoder renderPassEncoder, WGPURenderPipeline pipeline);
// dynamicOffsets holds one value per dynamic binding of the group, in order of binding number;
// with none, pass a count of 0.
void wgpuRenderPassEncoderSetBindGroup(WGPURenderPassEncoder renderPassEncoder, uint32_t groupIndex,
                                       WGPUBindGroup group, size_t dynamicOffsetCount,
                                       uint32_t const* dynamicOffsets);
// Needs a pipeline and its bind groups set earlier in the same pass. A vertexCount of 3 with
// instanceCount 1 draws one triangle from a triangle list.
void wgpuRenderPassEncoderDraw(WGPURenderPassEncoder renderPassEncoder, uint32_t vertexCount,
                               uint32_t instanceCount, uint32_t firstVertex, uint32_t firstInstance);
// Must come before wgpuCommandEncoderFinish; releasing the pass encoder doesn't end the pass.
void wgpuRenderPassEncoderEnd(WGPURenderPassEncoder renderPassEncoder);
void wgpuRenderPassEncoderRelease(WGPURenderPassEncoder renderPassEncoder);

}  // extern "C"
// NOLINTEND(modernize-use-using)
