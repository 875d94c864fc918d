// Parameters of the chromatic-aberration pass. The host-side copy is FringeluxUniforms
// (src/headers/FringeluxUniforms.h); both must keep this exact layout (48 bytes).
struct Uniforms {
    resolution: vec2<f32>,
    pix_size: vec2<f32>,
    samples: u32,
    strength: f32,
    overlap: f32,
    power: f32,
    direction: u32,
    border_width: u32,
    border_type: u32,
};
