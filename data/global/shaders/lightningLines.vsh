#version 120
#extension GL_ARB_draw_instanced : require
// One bolt per instance along the strip from the node to its target:
// u_mainDir holds the vector to the target (xy) and its unit normal (zw).
// Each strip vertex is pushed sideways by a noise texel of its piece, most in
// the middle and not at all at the two ends; the bolts change ten times a
// second. A bolt is 0.45 world units wide, and never thinner than two
// pixels of the screen (u_screensize), so it stays whole when seen from far.
uniform mat4 u_mvpMtx;
uniform sampler2D u_texture;
uniform float time;
uniform vec2 u_noiseTextureDim;
uniform vec4 u_mainDir;
uniform int u_subdivisions;
uniform vec2 u_screensize;
uniform float u_instanceCount;
attribute vec3 a_position;
varying float v_alpha;

void main()
{
    float k = float(gl_InstanceIDARB);
    vec2 dim = max(u_noiseTextureDim, vec2(1.0));
    float piece = floor(a_position.x * float(u_subdivisions) + 0.5);
    float row = mod(k * 7.0 + floor(time * 10.0), dim.y);
    vec4 n = texture2DLod(u_texture, vec2(mod(piece, dim.x) + 0.5, row + 0.5) / dim, 0.0);
    float along = a_position.x;
    float reach = length(u_mainDir.xy);
    float side = (n.r - 0.5) * 0.15 * reach * sin(3.14159265 * along);
    float worldPerPixel = 2.0 / max(abs(u_mvpMtx[0][0]) * u_screensize.x, 1e-6);
    float width = max(0.45, 2.0 * worldPerPixel);
    vec2 p = along * u_mainDir.xy + u_mainDir.zw * (side + a_position.y * width);
    v_alpha = 1.0 / max(sqrt(u_instanceCount), 1.0) + 0.5;
    gl_Position = u_mvpMtx * vec4(p, a_position.z, 1.0);
}
