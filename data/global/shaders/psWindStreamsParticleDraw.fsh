// A wind stream's colour, faded along its ribbon and over its life.
uniform vec4 u_blendcolor;
varying vec4 v_color;

void main()
{
    gl_FragColor = v_color * u_blendcolor;
}
