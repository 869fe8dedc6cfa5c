uniform vec4 u_blendcolor;
varying float v_alpha;

void main()
{
    gl_FragColor = vec4(u_blendcolor.rgb, u_blendcolor.a * min(v_alpha, 1.0));
}
