# Builds the frame Lab exported (scene.txt beside its textures) and times it: the mean time
# between frames over a fixed run with vsync off, each frame drawn and swapped (the swap waits
# for the software rasteriser to finish the picture). Arguments, as key=value:
#   scene=FOLDER  frames=N (timed, default 20)  warmup=N (default 10)  shot=FILE.png  out=FILE
extends Spatial

var args = {"frames": "20", "warmup": "10"}
var root = Spatial.new()
var frame = 0
var stamps = []
var phase = "warmup"
var scene_ms = 0.0

func _ready():
	for a in OS.get_cmdline_args():
		var at = a.find("=")
		if at > 0:
			args[a.substr(0, at).lstrip("-")] = a.substr(at + 1)
	if not args.has("scene"):
		fail("no scene=FOLDER given")
		return
	var error = build(args["scene"])
	if error != "":
		fail(error)
		return
	add_child(root)
	print("peer: adapter ", VisualServer.get_video_adapter_name(), ", ", OS.window_size)

func fail(message):
	printerr("peer: ", message)
	get_tree().quit(1)

func rgb(parts, at):
	return Color(float(parts[at]), float(parts[at + 1]), float(parts[at + 2]))

func vec(parts, at):
	return Vector3(float(parts[at]), float(parts[at + 1]), float(parts[at + 2]))

func build(folder):
	var file = File.new()
	if file.open(folder + "/scene.txt", File.READ) != OK:
		return folder + "/scene.txt: cannot read"
	var lines = file.get_as_text().split("\n", false)
	file.close()
	if lines.size() == 0 or not lines[0].begins_with("lab-peer-scene"):
		return folder + "/scene.txt: not a peer scene"
	var textures = {}
	var meshes = {}
	var env = Environment.new()
	env.background_mode = Environment.BG_COLOR
	var fog_on = false
	var i = 1
	while i < lines.size():
		var p = lines[i].split(" ", false)
		i += 1
		match p[0]:
			"size":
				OS.window_size = Vector2(int(p[1]), int(p[2]))
			"camera":
				var camera = Camera.new()
				var eye = vec(p, 1)
				camera.fov = float(p[10])
				camera.near = float(p[11])
				camera.far = float(p[12])
				root.add_child(camera)
				camera.look_at_from_position(eye, eye + vec(p, 4), vec(p, 7))
				camera.current = true
			"ambient":
				env.ambient_light_color = rgb(p, 1)
				env.ambient_light_energy = float(p[4])
			"fog":
				fog_on = int(p[1]) == 1
				env.fog_enabled = fog_on
				env.fog_depth_enabled = fog_on
				env.fog_height_enabled = false
				env.fog_depth_begin = float(p[2])
				env.fog_depth_end = float(p[3])
				env.fog_depth_curve = 1.0
				env.fog_color = rgb(p, 4)
				env.fog_sun_amount = 0.0
			"clear":
				env.background_color = rgb(p, 1)
			"post":
				env.tonemap_mode = Environment.TONE_MAPPER_FILMIC if int(p[1]) == 1 else Environment.TONE_MAPPER_LINEAR
				env.tonemap_exposure = float(p[2])
				env.glow_enabled = float(p[3]) > 0.0
			"light":
				root.add_child(light(p))
			"texture":
				var image = Image.new()
				if image.load(folder + "/" + p[2]) != OK:
					return folder + "/" + p[2] + ": cannot read"
				var texture = ImageTexture.new()
				texture.create_from_image(image)
				textures[int(p[1])] = texture
			"mesh":
				var count = int(p[2])
				var triangles = int(p[3])
				var positions = PoolVector3Array()
				var normals = PoolVector3Array()
				var uvs = PoolVector2Array()
				var indices = PoolIntArray()
				for v in range(count):
					var q = lines[i + v].split(" ", false)
					positions.append(vec(q, 0))
					normals.append(vec(q, 3))
					uvs.append(Vector2(float(q[6]), float(q[7])))
				i += count
				for t in range(triangles):
					var q = lines[i + t].split(" ", false)
					indices.append(int(q[0]))
					indices.append(int(q[1]))
					indices.append(int(q[2]))
				i += triangles
				var arrays = []
				arrays.resize(Mesh.ARRAY_MAX)
				arrays[Mesh.ARRAY_VERTEX] = positions
				arrays[Mesh.ARRAY_NORMAL] = normals
				arrays[Mesh.ARRAY_TEX_UV] = uvs
				arrays[Mesh.ARRAY_INDEX] = indices
				var mesh = ArrayMesh.new()
				mesh.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, arrays)
				meshes[int(p[1])] = mesh
			"batch":
				var count = int(p[7])
				batch(p, lines, i, count, meshes, textures)
				i += count
	var world = WorldEnvironment.new()
	world.environment = env
	root.add_child(world)
	return ""

func light(p):
	var l
	if p[1] == "spot":
		l = SpotLight.new()
		l.spot_range = float(p[5])
		l.spot_angle = float(p[13])
	else:
		l = OmniLight.new()
		l.omni_range = float(p[5])
		l.omni_shadow_mode = OmniLight.SHADOW_CUBE
	l.light_color = rgb(p, 6)
	l.light_energy = float(p[9])
	l.shadow_enabled = int(p[15]) == 1
	var at = vec(p, 2)
	var along = vec(p, 10)
	var up = Vector3.UP if abs(along.y) < 0.99 else Vector3.RIGHT
	l.transform = Transform(Basis(), at).looking_at(at + along, up)
	return l

# One batch of Lab's (a mesh, a texture, a mapping) is one MultiMesh per glow colour, as the
# peer's material carries the glow where Lab's instances do.
func batch(p, lines, first, count, meshes, textures):
	var groups = {}
	for r in range(first, first + count):
		var q = lines[r].split(" ", false)
		var key = q[16] + " " + q[17] + " " + q[18]
		if not groups.has(key):
			groups[key] = []
		groups[key].append(q)
	for key in groups:
		var list = groups[key]
		var material = SpatialMaterial.new()
		material.vertex_color_use_as_albedo = true
		material.vertex_color_is_srgb = true
		if int(p[2]) >= 0:
			material.albedo_texture = textures[int(p[2])]
		if int(p[3]) >= 0:
			material.normal_enabled = true
			material.normal_texture = textures[int(p[3])]
		if p[4] == "box":
			material.uv1_triplanar = true
			material.flags_world_triplanar = true
			var s = float(p[5])
			material.uv1_scale = Vector3(s, s, s)
		if int(p[6]) == 1:
			material.flags_transparent = true
		if int(p[8]) == 1:
			material.params_billboard_mode = SpatialMaterial.BILLBOARD_ENABLED
		var glow = Vector3(float(list[0][16]), float(list[0][17]), float(list[0][18]))
		var energy = max(glow.x, max(glow.y, glow.z))
		if energy > 0.0:
			material.emission_enabled = true
			var c = glow / energy
			material.emission = Color(pow(c.x, 1 / 2.2), pow(c.y, 1 / 2.2), pow(c.z, 1 / 2.2))
			material.emission_energy = energy
		var multimesh = MultiMesh.new()
		multimesh.transform_format = MultiMesh.TRANSFORM_3D
		multimesh.color_format = MultiMesh.COLOR_FLOAT
		multimesh.mesh = meshes[int(p[1])]
		multimesh.instance_count = list.size()
		for n in range(list.size()):
			var q = list[n]
			var basis = Basis(vec(q, 0), vec(q, 3), vec(q, 6))
			multimesh.set_instance_transform(n, Transform(basis, vec(q, 9)))
			multimesh.set_instance_color(n, Color(float(q[12]), float(q[13]), float(q[14]), float(q[15])))
		var node = MultiMeshInstance.new()
		node.multimesh = multimesh
		node.material_override = material
		root.add_child(node)

func _process(_delta):
	frame += 1
	var now = OS.get_ticks_usec()
	var warmup = int(args["warmup"])
	var frames = int(args["frames"])
	if phase == "warmup" and frame >= warmup:
		phase = "scene"
		stamps = [now]
	elif phase == "scene":
		stamps.append(now)
		if stamps.size() > frames:
			scene_ms = (stamps[-1] - stamps[0]) / 1000.0 / frames
			phase = "empty"
			root.visible = false
			stamps = []
	elif phase == "empty":
		# The frame with nothing in it: what the loop, the clear, the post and the swap cost.
		stamps.append(now)
		if stamps.size() > frames:
			var empty_ms = (stamps[-1] - stamps[1]) / 1000.0 / (frames - 1)
			report(empty_ms)
			root.visible = true
			phase = "shot"
			frame = 0
	elif phase == "shot" and frame >= 3:
		if args.has("shot"):
			var image = get_viewport().get_texture().get_data()
			image.flip_y()
			image.save_png(args["shot"])
		get_tree().quit(0)

func report(empty_ms):
	var line = "peer_ms=%.2f empty_ms=%.2f width=%d height=%d frames=%d" % [scene_ms, empty_ms, OS.window_size.x, OS.window_size.y, int(args["frames"])]
	print(line)
	if args.has("out"):
		var file = File.new()
		if file.open(args["out"], File.WRITE) == OK:
			file.store_line(line)
			file.close()
