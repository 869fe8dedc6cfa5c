// One stream per texel: (x, y) grid-local position, z age, w lifetime.
// A stream rides the wind; when its life is over or it has not started yet
// it is born again at its respawn position from the table.
uniform sampler2D s_tex1; // wind, one texel per cell
uniform sampler2D s_tex2; // state
uniform sampler2D s_tex3; // respawn positions
uniform sampler2D u_texture; // noise
uniform vec2 u_forceGridOffset;
uniform float u_forceGridCellsize;
uniform vec2 u_forceGridTextureDim;
uniform float u_forceGridT;
uniform vec2 u_stateTextureDim;
uniform float u_controlPointCount;
uniform float u_velocityFactor;
uniform float u_stretchFactor;
uniform float u_dt;
varying vec2 v_tc;

void main()
{
    vec4 state = texture2D(s_tex2, v_tc);
    vec4 noise = texture2D(u_texture, v_tc);
    float age = state.z + u_dt;
    if (state.x < -50000.0 || age > state.w) {
        vec2 spawn = texture2D(s_tex3, v_tc).xy;
        gl_FragColor = vec4(spawn, 0.0, 2.0 + 4.0 * noise.r);
        return;
    }
    vec2 cell = (state.xy + u_forceGridOffset) / max(u_forceGridCellsize, 0.001);
    vec2 wind = texture2D(s_tex1, (cell + 0.5) / max(u_forceGridTextureDim, vec2(1.0))).xy;
    vec2 position = state.xy + wind * u_velocityFactor * u_dt;
    gl_FragColor = vec4(position, age, state.w);
}
