// The fluid's density as a pale smoke, its strength in the alpha.
uniform vec4 u_blendcolor;
uniform sampler2D s_tex1;
uniform sampler2D s_tex2;
uniform vec2 u_forceGridOffset;
uniform float u_forceGridCellsize;
uniform float u_forceGridT;
uniform vec2 u_stateTextureDim;
uniform vec2 u_noiseTextureDim;
uniform vec2 u_forceGridTextureDim;
uniform float u_dt;
uniform float u_fadeFactor;
varying vec2 v_uv;

void main()
{
    float density = clamp(texture2D(s_tex2, v_uv).r, 0.0, 1.0);
    gl_FragColor = vec4(0.85, 0.9, 1.0, density) * u_blendcolor;
}
