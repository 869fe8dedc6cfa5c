#version 120
// A sprite whose texture scrolls: "speed" in texture widths and heights per
// second of game time; "scale" adds repetitions (0 0 shows the frame once).
// The material's wrap mode decides whether the texture tiles as it moves.
uniform mat4 u_mvpMtx;
uniform float time;
uniform vec2 scale;
uniform vec2 speed;
attribute vec3 a_position;
attribute vec2 a_texcoord;
varying vec2 v_texcoord;

void main()
{
    vec2 uv = a_texcoord * (vec2(1.0) + scale) + speed * time;
    v_texcoord = (gl_TextureMatrix[0] * vec4(uv, 0.0, 1.0)).xy;
    gl_Position = u_mvpMtx * vec4(a_position, 1.0);
}
