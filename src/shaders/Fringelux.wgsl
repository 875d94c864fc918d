// Chromatic aberration: every output pixel averages, per colour channel, `samples` samples of
// the input taken along the line to the frame centre, each channel displaced by its own amount.
// Joined after Uniforms.wgsl into one module.

@group(0) @binding(0) var inputTex: texture_2d<f32>;
@group(0) @binding(1) var inputSampler: sampler;
@group(0) @binding(2) var<uniform> u: Uniforms;

struct VertexOutput {
    @builtin(position) position: vec4<f32>,
    @location(0) uv: vec2<f32>,
};

// One triangle covering the whole target: (-1, -1), (-1, 3), (3, -1).
@vertex
fn vs_main(@builtin(vertex_index) vertexIndex: u32) -> VertexOutput {
    let i = i32(vertexIndex);
    let x = f32(i / 2) * 4.0 - 1.0;
    let y = f32(i % 2) * 4.0 - 1.0;
    var out: VertexOutput;
    out.position = vec4<f32>(x, y, 0.0, 1.0);
    out.uv = vec2<f32>((x + 1.0) * 0.5, (1.0 - y) * 0.5);
    return out;
}

// Edge mode 0 (Transparency) turns samples outside the frame into transparent black; the other
// modes come from the sampler's address mode. The explicit level keeps the sample legal after a
// non-uniform branch; the textures have one level, so the values are those of implicit sampling.
fn sampleTex(coord: vec2<f32>) -> vec4<f32> {
    if (u.border_type == 0u && (coord.x < 0.0 || coord.x > 1.0 || coord.y < 0.0 || coord.y > 1.0)) {
        return vec4<f32>(0.0, 0.0, 0.0, 0.0);
    }
    return textureSampleLevel(inputTex, inputSampler, coord, 0.0);
}

@fragment
fn fs_chromatic(in: VertexOutput) -> @location(0) vec4<f32> {
    let d = in.uv - vec2<f32>(0.5, 0.5);
    // pow(0, p) may be computed through log2(0); a zero component is never displaced.
    let magnitude = select(pow(abs(d), vec2<f32>(u.power)), vec2<f32>(0.0, 0.0), d == vec2<f32>(0.0, 0.0));
    let diff = sign(d) * magnitude;

    let n = i32(u.samples);
    let count = f32(u.samples);
    var colors = array<vec4<f32>, 3>(vec4<f32>(0.0), vec4<f32>(0.0), vec4<f32>(0.0));

    for (var c = 0; c < 3; c = c + 1) {
        var k: f32;
        if (u.direction == 1u) {
            k = f32(c) * 0.5;          // Inward: 0, 0.5, 1
        } else if (u.direction == 2u) {
            k = f32(c - 2) * 0.5;      // Outward: -1, -0.5, 0
        } else {
            k = f32(c - 1);            // Both: -1, 0, 1
        }
        for (var i = 0; i < n; i = i + 1) {
            let t = u.strength * (k * u.overlap + (f32(n - i) / count - 0.5));
            let coord = in.uv - diff * tanh(t);
            colors[c] = colors[c] + sampleTex(coord) / count;
        }
    }

    return vec4<f32>(colors[0].r, colors[1].g, colors[2].b, (colors[0].a + colors[1].a + colors[2].a) / 3.0);
}
